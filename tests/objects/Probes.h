#pragma once
// Objects that write their name into a shared log when they are destroyed, so that tests can see
// what was disposed of, when and in which order.

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <type_traits>

template <class Base> class Recorded : public Base {
    using Parent = std::conditional_t<std::is_base_of_v<QWidget, Base>, QWidget*, QObject*>;

public:
    Recorded(const QString& name, QStringList& log, Parent parent = nullptr)
        : Base(parent), log_(log) {
        this->setObjectName(name);
    }
    ~Recorded() override { log_.append(this->objectName()); }

private:
    QStringList& log_;
};

using Probe = Recorded<QObject>;
using ProbeWidget = Recorded<QWidget>;

// Stands for the toolkit's form class, which forms are recognised by even when embedded.
class TForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
using ProbeTForm = Recorded<TForm>;

// Lets the event loop run once, as the program's message loop would between two events.
inline void RunEventLoopOnce() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}
