#pragma once
// kolva-sign: the maker's tool that signs a component file in the appended form that the loader
// checks before it installs or runs a download (platform/signing/CodeSignature.h):
//   kolva-sign sign   --key KEY.pem --cert CERT.pem [--chain CHAIN.pem]... [--timestamp URL]
//                     [--output OUT] FILE
//   kolva-sign verify [--anchors ROOTS.pem] [--crls FOLDER] [--timestamp-anchors TSA.pem]
//                     [--publisher NAME] FILE
// sign writes FILE (or OUT) as the content followed by a detached SHA-256 PKCS#7 over it that
// carries the certificate and the chain, time-stamped by the authority at URL; it refuses a
// certificate that is not valid now. An
// encrypted key takes its passphrase from the environment variable KOLVA_SIGN_PASSPHRASE. verify
// checks a file as the loader does, with the settings ComponentTrustAnchors and ComponentPublisher
// for what is not given.

#include <QByteArray>
#include <QStringList>
#include <QTextStream>

struct SignInput {
    QString keyFile;        // PEM private key of the signer
    QString certFile;       // PEM certificate of that key
    QStringList chainFiles; // PEM files of intermediate certificates to carry (roots add nothing)
    QString timestampUrl;   // an RFC 3161 time-stamping authority; empty: no time-stamp
};

// The DER PKCS#7 SignedData over `content`: detached, SHA-256, with the signed attributes,
// the signer's certificate and the chain, and with a time-stamping authority the token it gives
// for the signature (TimestampClient.h) in the signer's attribute os::kTimestampAttribute.
// Raises Exception with a Dutch message when a file cannot be read, holds no key or certificate,
// the key does not belong to the certificate, or the authority gives no token.
QByteArray SignDetached(const QByteArray& content, const SignInput& input);

// Raises Exception with a Dutch message when the (first) certificate in `certFile` is expired or
// not yet valid: the tool signs nothing with it.
void RefuseOutOfDateCertificate(const QString& certFile);

// `content` with its signature appended. Raises Exception for a PE image (those are signed
// with Authenticode) and for a file that already carries an appended signature.
QByteArray SignComponent(const QByteArray& content, const SignInput& input);

// Runs one command (the arguments after the program name). Returns 0 on success, 1 when a
// verified file's signature is not valid, 2 for any other failure ("FOUT: <message>" on `err`).
int RunSignCommand(const QStringList& args, QTextStream& out, QTextStream& err);
