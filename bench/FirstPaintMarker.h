#pragma once
// A bench-only hook: once the first window of the program has been exposed and painted, appends
// "painted" to the file that the environment variable KOLVA_BENCH_PAINTED names. Built into the
// loader only in a tree configured with KOLVA_BENCHMARKS, and into the bare window it is compared
// with, so that both are timed to the same moment: the window's first paint, flushed.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWindow>
#include <functional>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KOLVA_BENCH_CALLGRIND_DUMP() CALLGRIND_DUMP_STATS_AT("first paint")
#else
#define KOLVA_BENCH_CALLGRIND_DUMP()
#endif

class FirstPaintMarker : public QObject {
public:
    // Watches the application's windows when KOLVA_BENCH_PAINTED is set; otherwise does nothing.
    // `then` runs once the marker is written.
    static void InstallFromEnvironment(std::function<void()> then = {}) {
        const QByteArray marker = qgetenv("KOLVA_BENCH_PAINTED");
        if (!marker.isEmpty())
            QCoreApplication::instance()->installEventFilter(
                new FirstPaintMarker(QFile::decodeName(marker), std::move(then)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        // Delivered here, so that the window has painted and flushed when this returns.
        watched->event(event);
        if (static_cast<QWindow*>(watched)->isExposed()) {
            QFile file(marker_);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("painted\n");
            // Under callgrind, the instructions up to this moment make a profile of their own.
            KOLVA_BENCH_CALLGRIND_DUMP();
            QCoreApplication::instance()->removeEventFilter(this);
            if (then_)
                then_();
            deleteLater();
        }
        return true;
    }

private:
    FirstPaintMarker(const QString& marker, std::function<void()> then)
        : QObject(QCoreApplication::instance()), marker_(marker), then_(std::move(then)) {}
    QString marker_;
    std::function<void()> then_;
};
