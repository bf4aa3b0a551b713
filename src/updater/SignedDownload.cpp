#include "updater/SignedDownload.h"

SignedDownload::SignedDownload(const String& fileName) : file_(fileName) {}

SignedDownload::~SignedDownload() = default;

bool SignedDownload::open() {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setErrorString(file_.errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SignedDownload::writeData(const char* data, qint64 length) {
    const qint64 written = file_.write(data, length);
    if (written > 0)
        written_.addData(QByteArrayView(data, written));
    if (written != length) {
        setErrorString(file_.errorString());
        return -1;
    }
    return written;
}

bool SignedDownload::finish() {
    if (file_.flush())
        return true;
    setErrorString(file_.errorString());
    return false;
}

os::SignatureCheck SignedDownload::verify(const os::SignaturePolicy& policy) const {
    if (file_.size() != written_.size())
        return os::VerifyCodeSignature(file_.fileName(), policy);
    return written_.verify(policy, file_.fileName());
}
