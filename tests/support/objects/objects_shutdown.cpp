// Registers objects with the global object manager and ends, so that a test can watch what is
// disposed of at program end. Each object writes "~" and its name on standard output when it is
// destroyed. The scenario is the first argument.

#include "objects/GlobalObjectManager.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

template <class Base> class Reporting : public Base {
public:
    explicit Reporting(const char* name) { this->setObjectName(QString::fromLatin1(name)); }
    ~Reporting() override { Say(u'~' + this->objectName()); }
};

void Register(QObject* object) {
    GlobalObjectManagerT::instance()->registerGlobalObject(object);
}

} // namespace

int main(int argc, char** argv) {
    const char* scenario = argc > 1 ? argv[1] : "";
    std::unique_ptr<QApplication> app;
    if (std::strcmp(scenario, "noapp") != 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }

    if (std::strcmp(scenario, "order") == 0 || std::strcmp(scenario, "noapp") == 0) {
        Register(new Reporting<QObject>("A"));
        Register(new Reporting<QObject>("B"));
        Register(new Reporting<QObject>("C"));
    } else if (std::strcmp(scenario, "form") == 0) {
        Register(new Reporting<QObject>("A"));
        auto* form = new Reporting<QWidget>("form");
        form->show();
        Register(form);
        Register(new Reporting<QObject>("B"));
    } else if (std::strcmp(scenario, "cleanup") == 0) {
        Register(new Reporting<QObject>("A"));
        Register(new Reporting<QObject>("B"));
        GlobalObjectManagerT::instance()->cleanUp();
        Register(new Reporting<QObject>("C"));
        Register(new Reporting<QObject>("D"));
    } else if (std::strcmp(scenario, "unused") != 0) {
        return 2;
    }
    Say(QStringLiteral("main ends"));
    return 0;
}
