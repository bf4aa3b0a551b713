/*
 * Writes a download to a new file while feeding the same bytes to a signature stream. After open,
 * data passes through writeData, which also starts the disk write-out in steps; finish starts the
 * remainder and waits for it. The stream's size doubles as the count of bytes written so far, and
 * verify compares it with the file's size to choose what to check.
 */
#include "updater/SignedDownload.h"

#include "platform/os/ErrorText.h"
#include "platform/os/FileOps.h"
#include "platform/os/WriteOut.h"

namespace {

// The writing-out to the disk is started for every this many bytes.
constexpr qint64 kWriteOutStep = 2 * 1024 * 1024;

} // namespace

SignedDownload::SignedDownload(const String& fileName) : file_(fileName) {}

SignedDownload::~SignedDownload() = default;

bool SignedDownload::open() {
    // NewOnly is O_EXCL: it also refuses a symbolic link planted in the file's place.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        setErrorString(os::FileErrorText(file_));
        return false;
    }
    // Opened only once the file exists, so a failed creation leaves this device closed to writes.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SignedDownload::writeData(const char* data, qint64 length) {
    const qint64 written = file_.write(data, length);
    // Only bytes the file took are added, even on a short write, so the stream's size matches what
    // was written.
    if (written > 0)
        written_.addData(QByteArrayView(data, written));
    if (written != length) {
        setErrorString(os::FileErrorText(file_));
        return -1;
    }
    if (written_.size() - writeOutStarted_ >= kWriteOutStep && !startWriteOut())
        return -1;
    return written;
}

bool SignedDownload::startWriteOut() {
    // The write-out works on the descriptor, so bytes still in QFile's buffer must reach it first.
    if (!file_.flush()) {
        setErrorString(os::FileErrorText(file_));
        return false;
    }
    const qint64 end = written_.size();
    os::StartWriteOut(file_.handle(), writeOutStarted_, end - writeOutStarted_);
    writeOutStarted_ = end;
    return true;
}

bool SignedDownload::finish() {
    // Covers the tail below a full step: 5 MiB written in 1 MiB pieces starts write-outs at 2 and
    // 4, leaving the last piece for here.
    if (!startWriteOut())
        return false;
    if (const int error = os::WaitForWriteOut(file_.handle()); error != 0) {
        setErrorString(os::ErrnoText(error));
        return false;
    }
    return true;
}

bool SignedDownload::makeExecutable() {
    // While the file is open, Qt changes it through its descriptor, not through its name.
    if (file_.setPermissions(file_.permissions() | QFile::ExeOwner | QFile::ExeGroup |
                             QFile::ExeOther))
        return true;
    setErrorString(os::FileErrorText(file_));
    return false;
}

bool SignedDownload::isFileAt(const String& path) const {
    return file_.isOpen() && os::IsOpenFileAt(file_.handle(), path);
}

os::SignatureCheck SignedDownload::verify(const os::SignaturePolicy& policy) const {
    if (file_.size() != written_.size())
        return os::VerifyCodeSignature(file_.fileName(), policy);
    return written_.verify(policy, file_.fileName());
}
