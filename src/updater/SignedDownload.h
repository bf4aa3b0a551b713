#pragma once
// The file a component is downloaded into. It hands what is written to it on to the file and to
// an os::SignatureStream, so that the signature is checked from the bytes as they were written
// instead of by reading the download back.

#include "platform/os/SignatureStream.h"
#include "platform/rtl/String.h"

#include <QFile>
#include <QIODevice>

class SignedDownload : public QIODevice {
public:
    explicit SignedDownload(const String& fileName);
    ~SignedDownload() override;

    // Creates or empties the file and opens it for writing.
    bool open();
    // Writes out what the file still buffers; false, with errorString(), when it cannot.
    bool finish();
    // The check of os::VerifyCodeSignature over the file as it was written. A file on disk that
    // holds other than the bytes written to it is checked as it is on disk.
    os::SignatureCheck verify(const os::SignaturePolicy& policy) const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QFile file_;
    os::SignatureStream written_;
};
