// One debug-log entry against the floor: the same bytes written with the same system calls (size
// query, open, append, close) by a bare loop.

#include "BenchMain.h"
#include "foundation/Debug.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const String kMessage =
    QStringLiteral("Verbinding met de updateserver gecontroleerd, antwoord na 12 ms");
const String kLocation = QStringLiteral("fMain.FormCreate");

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The bytes the log writes for one entry, taken from the file itself.
QByteArray oneEntry() {
    const String fileName = TDebug::LogFileName();
    // Starts from no file, so that the position of the entry's line is known.
    QFile::remove(fileName);
    TDebug::log(kMessage, kLocation);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    QFile::remove(fileName);
    // The entry is taken from the third line of a fresh file. Splitting "a\nb\nc\n" gives "a",
    // "b", "c" and an empty piece; lines[2] is "c", and the newline that split removed is put
    // back. With fewer pieces the result is empty, which makes DebugLogFloor stop with an error.
    return lines.size() >= 3 ? lines[2] + '\n' : QByteArray();
}

void DebugLog(benchmark::State& state) {
    // The folder is set before LogFileName() is asked for, here and in DebugLogFloor, so that the
    // removal concerns the file in the temporary folder.
    TDebug::setLogFolder(folder().path());
    QFile::remove(TDebug::LogFileName());
    for (auto _ : state)
        TDebug::log(kMessage, kLocation);
    QFile::remove(TDebug::LogFileName());
}

void DebugLogFloor(benchmark::State& state) {
    TDebug::setLogFolder(folder().path());
    const QByteArray entry = oneEntry();
    if (entry.isEmpty()) {
        state.SkipWithError("the log wrote no entry");
        return;
    }
    const QByteArray path = QFile::encodeName(folder().path() + QStringLiteral("/floor.log"));
    ::unlink(path.constData());
    ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (auto _ : state) {
        struct stat info {};
        ::stat(path.constData(), &info);
        benchmark::DoNotOptimize(info.st_size);
        // There is no O_CREAT here: the file was created before the loop, so creating it is not
        // timed.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // A failed open gives -1, on which write returns -1 as well, so this test also catches
        // that.
        if (::write(fd, entry.constData(), size_t(entry.size())) != entry.size())
            state.SkipWithError("short write");
        ::close(fd);
    }
    ::unlink(path.constData());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("debuglog/TDebug::log", DebugLog);
    benchmark::RegisterBenchmark("debuglog/floor", DebugLogFloor);
    // The log may take at most 1.3 times the floor: 2.6 µs against 2.0 µs would just meet the
    // goal.
    kolva::bench::Compare("debuglog/TDebug::log", "debuglog/floor", 1.3, "<= 1.30");
    return kolva::bench::Main(argc, argv);
}
