#pragma once
// The certificate side of code signatures (CodeSignature.h), with OpenSSL: trust anchors with the
// CRLs beside them, the usages a chain must allow, and the names and reasons said in Dutch.

#include "platform/rtl/String.h"
#include "platform/signing/OpenSslHandles.h"

#include <QCryptographicHash>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace os::detail {

using StorePtr = OpenSslPtr<X509_STORE, X509_STORE_free>;
using StoreCtxPtr = OpenSslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;

// Trusted roots and the CRLs beside them.
struct Anchors {
    StorePtr store{X509_STORE_new()};
    int certificates = 0;
    int crls = 0;
    String failure; // why a CRL could not be read; the anchors then verify nothing
};

// The certificates of the PEM file `fileName` with its CRLs and those of `crlFolder` (*.pem and
// *.crl, PEM or DER). With any CRL, each certificate of a chain whose issuer has one is checked
// against it; a missing list, or one past its next update or newer than the time checked at,
// refuses nothing.
Anchors LoadAnchors(const String& fileName, const String& crlFolder);

// The object identifier in dotted form.
String ObjectText(const ASN1_OBJECT* object);
// True for SHA-256 and stronger, with the matching `hash`.
bool StrongDigest(const ASN1_OBJECT* algorithm, QCryptographicHash::Algorithm* hash = nullptr);
// The one common name of the certificate's subject; empty when it has none or several.
String CommonName(X509* certificate);

// Who holds the first certificate of a chain, in the reasons.
inline constexpr char16_t kSigner[] = u"de ondertekenaar";
inline constexpr char16_t kTimestamper[] = u"de tijdstempeldienst";

// Why `chain` did not verify, in Dutch; a revoked certificate is named, the first one as
// `owner`'s (kSigner, kTimestamper).
String ChainFailure(X509_STORE_CTX* chain, const String& owner);
// Why a verified chain is not fit for code signing; empty when it is.
String UsageProblem(STACK_OF(X509) * chain);

} // namespace os::detail
