// "Kolva.exe /noconnectiontest /noupdate" in a throw-away installation, from process start to
// its splash's first paint (bench/FirstPaintMarker.h, built into the loader of this tree) and to
// the core's start, against a bare Qt program that shows a window with the splash's four labels
// and quits after its first paint. All run offscreen and are timed on the wall clock until their
// marker file appears.

#include "BenchMain.h"
#include "loader/LoaderInstall.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <thread>

namespace {

kolva::test::LoaderInstall& install() {
    static kolva::test::LoaderInstall dir;
    return dir;
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KOLVA_REGISTRY_DIR"), install().root() + QStringLiteral("registry"));
    env.insert(QStringLiteral("ODBCSYSINI"), install().root() + QStringLiteral("odbc"));
    return env;
}

const QStringList& loaderArguments() {
    static const QStringList arguments = {QStringLiteral("/noconnectiontest"),
                                          QStringLiteral("/noupdate")};
    return arguments;
}

// Starts `program`, times it until `marker` exists, then lets it end untimed.
void timeStart(benchmark::State& state, const QString& program, const QStringList& arguments,
               const QString& marker, const QString& paintedMarker = QString()) {
    QProcessEnvironment env = offscreen();
    if (!paintedMarker.isEmpty())
        env.insert(QStringLiteral("KOLVA_BENCH_PAINTED"), paintedMarker);
    for (auto _ : state) {
        QFile::remove(marker);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(install().elsewhere());
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        while (!QFile::exists(marker) && clock.elapsed() < 60'000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!QFile::exists(marker))
            state.SkipWithError("the marker never appeared");
        if (!process.waitForFinished(60'000))
            process.kill();
    }
}

void LoaderToSplash(benchmark::State& state) {
    const QString marker = install().root() + QStringLiteral("loader.painted");
    timeStart(state, install().app() + QStringLiteral("Kolva.exe"), loaderArguments(), marker,
              marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void LoaderToCore(benchmark::State& state) {
    timeStart(state, install().app() + QStringLiteral("Kolva.exe"), loaderArguments(),
              install().app() + QStringLiteral("KolvaCore.started"));
    // The loader does not wait for the core; give the last one time to finish its note.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void BareQtWindow(benchmark::State& state) {
    const QString marker = install().root() + QStringLiteral("bare.painted");
    timeStart(state, QStringLiteral(KOLVA_BARE_WINDOW_EXE), {marker}, marker);
}

} // namespace

int main(int argc, char** argv) {
    install().installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install().installCore(QStringLiteral(KOLVA_CORE_EXE));
    benchmark::RegisterBenchmark("loader/Kolva.exe-to-splash", LoaderToSplash)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("loader/Kolva.exe-to-core", LoaderToCore)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("loader/bare-qt-window", BareQtWindow)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    kolva::bench::Compare("loader/Kolva.exe-to-splash/iterations:10/manual_time",
                          "loader/bare-qt-window/iterations:10/manual_time", 1.3, "<= 1.30",
                          kolva::bench::Clock::Real);
    kolva::bench::Compare("loader/Kolva.exe-to-core/iterations:10/manual_time",
                          "loader/bare-qt-window/iterations:10/manual_time", 1.5, "<= 1.50",
                          kolva::bench::Clock::Real);
    return kolva::bench::Main(argc, argv);
}
