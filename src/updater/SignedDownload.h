#pragma once
// The file a component is downloaded into, created afresh (never an existing file, never through
// a symbolic link) and held open until it is installed. It hands what is written to it on to the
// file and to an os::SignatureStream, so that the signature is checked from the bytes as they were
// written instead of by reading the download back. The file is written out to the disk as it grows,
// and finish() waits until all of it is there: a component put in place survives a power cut, and
// the wait at the end is short.

#include "platform/rtl/String.h"
#include "platform/signing/SignatureStream.h"

#include <QFile>
#include <QIODevice>

class SignedDownload : public QIODevice {
public:
    explicit SignedDownload(const String& fileName);
    ~SignedDownload() override;

    // Creates the file, which must not exist yet, and opens it for writing; false, with
    // errorString(), when anything is in its place already.
    bool open();
    // Writes out what the file still buffers and waits until all of it is on the disk; false,
    // with errorString(), when it cannot.
    bool finish();
    // The check of os::VerifyCodeSignature over the file as it was written. A file on disk that
    // holds other than the bytes written to it is checked as it is on disk.
    os::SignatureCheck verify(const os::SignaturePolicy& policy) const;

    // Gives the file held open its execute bits (for everyone, as an installed program has them).
    bool makeExecutable();
    // The name the file was created under.
    String fileName() const { return file_.fileName(); }
    // True when `path` names the very file held open, not something put in its place since.
    bool isFileAt(const String& path) const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    // Hands what the file buffers to the system and starts writing it out to the disk.
    bool startWriteOut();

    QFile file_;
    os::SignatureStream written_;
    qint64 writeOutStarted_ = 0; // bytes from the start whose writing-out has been started
};
