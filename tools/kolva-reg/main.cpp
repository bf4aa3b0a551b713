// kolva-reg: registry administration for Kolva, in the style of reg.exe (see RegCommands.h).

#include "RegCommands.h"

#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only as the first argument: elsewhere "--version" may be a value's data.
    if (args.value(0) == QStringLiteral("--version")) {
        out << "kolva-reg " << KOLVA_VERSION << "\n";
        return 0;
    }
    return RunRegCommand(args, out, err);
}
