// kolva-sign: signs component files for the loader's update check (see ComponentSigner.h).

#include "ComponentSigner.h"

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only as the first argument, like the commands: elsewhere it may name a file.
    if (args.value(0) == QStringLiteral("--version")) {
        out << "kolva-sign " << KOLVA_VERSION << "\n";
        return 0;
    }
    return RunSignCommand(args, out, err);
}
