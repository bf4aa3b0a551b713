/*
 * Turns OpenSSL's numeric failures into Dutch sentences by searching two fixed tables. Queue
 * errors and certificate verification results are numbered separately, so each kind has its own
 * table and its own lookup function. The overload without arguments only peeks at the calling
 * thread's queue and hands the code to the other overload, which splits it into library and
 * reason. A code that matches no row still gives a text, with the number in it for looking up.
 */
#include "platform/signing/OpenSslErrors.h"

#include "platform/os/ErrorText.h"
#include "platform/rtl/Format.h"

#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

using namespace Qt::StringLiterals;

namespace os {

namespace {

// One row of the queue error table. OpenSSL numbers reasons per library, so the same reason number
// can mean different things in two libraries and a row needs both fields to identify an error.
struct LibraryReason {
    // Compared with what ERR_GET_LIB gives; ERR_LIB_NONE switches that comparison off.
    int library;
    // The bare reason as ERR_GET_REASON gives it, not the whole packed code.
    int reason;
    // Must end in a null character, as the literals do, because String::fromUtf16 is called
    // without a length.
    const char16_t* text;
};

// ERR_LIB_NONE stands for any library: the reasons OpenSSL shares between them.
const LibraryReason kReasons[] = {
    {ERR_LIB_PKCS7, PKCS7_R_DIGEST_FAILURE, u"de inhoud komt niet overeen met de handtekening"},
    {ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE, u"de handtekening is ongeldig"},
    {ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, u"de ondertekende inhoud ontbreekt"},
    {ERR_LIB_PKCS7, PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND,
     u"het certificaat van de ondertekenaar ontbreekt"},
    {ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, u"verkeerd soort PKCS#7-inhoud"},
    {ERR_LIB_PKCS7, PKCS7_R_UNKNOWN_DIGEST_TYPE, u"onbekend hashalgoritme"},
    {ERR_LIB_PEM, PEM_R_NO_START_LINE, u"geen PEM-gegevens gevonden"},
    {ERR_LIB_PEM, PEM_R_BAD_DECRYPT,
     u"de sleutel kan niet worden ontsleuteld (verkeerd wachtwoord?)"},
    {ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ, u"geen wachtwoord voor de versleutelde sleutel"},
    {ERR_LIB_PEM, PEM_R_PROBLEMS_GETTING_PASSWORD, u"geen wachtwoord voor de versleutelde sleutel"},
    {ERR_LIB_EVP, EVP_R_BAD_DECRYPT,
     u"de sleutel kan niet worden ontsleuteld (verkeerd wachtwoord?)"},
    {ERR_LIB_X509, X509_R_KEY_VALUES_MISMATCH, u"de sleutel hoort niet bij het certificaat"},
    {ERR_LIB_TS, TS_R_MESSAGE_IMPRINT_MISMATCH, u"de tijdstempel hoort niet bij deze handtekening"},
    {ERR_LIB_TS, TS_R_SIGNATURE_FAILURE, u"de handtekening van de tijdstempel is ongeldig"},
    {ERR_LIB_TS, TS_R_CERTIFICATE_VERIFY_ERROR, u"de tijdstempeldienst wordt niet vertrouwd"},
    {ERR_LIB_TS, TS_R_UNSUPPORTED_VERSION, u"onbekende versie van de tijdstempel"},
    {ERR_LIB_TS, TS_R_THERE_MUST_BE_ONE_SIGNER,
     u"de tijdstempel heeft niet precies één ondertekenaar"},
    {ERR_LIB_TS, TS_R_NONCE_MISMATCH,
     u"het antwoord van de tijdstempeldienst hoort niet bij de vraag"},
    {ERR_LIB_TS, TS_R_NONCE_NOT_RETURNED,
     u"het antwoord van de tijdstempeldienst hoort niet bij de vraag"},
    {ERR_LIB_TS, TS_R_TOKEN_NOT_PRESENT, u"het antwoord van de tijdstempeldienst is leeg"},
    {ERR_LIB_TS, TS_R_UNSUPPORTED_MD_ALGORITHM, u"onbekend hashalgoritme in de tijdstempel"},
    {ERR_LIB_ESS, ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE,
     u"de tijdstempel noemt het certificaat van de tijdstempeldienst niet"},
    {ERR_LIB_ESS, ESS_R_ESS_CERT_ID_NOT_FOUND,
     u"de tijdstempel noemt een ander certificaat van de tijdstempeldienst"},
    {ERR_LIB_ESS, ESS_R_ESS_CERT_DIGEST_ERROR,
     u"de tijdstempel noemt een ander certificaat van de tijdstempeldienst"},
    {ERR_LIB_NONE, ERR_R_MALLOC_FAILURE, u"onvoldoende geheugen"},
    {ERR_LIB_NONE, ERR_R_NESTED_ASN1_ERROR, u"beschadigde ASN.1-gegevens"},
    {ERR_LIB_NONE, ERR_R_PASSED_NULL_PARAMETER, u"ontbrekende invoer"},
};

// One row of the verification table. These codes have no library part, so the number alone is the
// key.
struct CertificateReason {
    int code;
    const char16_t* text;
};

// X509_V_OK has no row: passing 0 gives "certificaatfout 0", so ask for a text only after a
// verification has failed.
const CertificateReason kCertificateReasons[] = {
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, u"de uitgever van een certificaat is onbekend"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
     u"de uitgever van een certificaat staat niet bij de vertrouwde certificaten"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE,
     u"het certificaat van de ondertekenaar is niet te controleren"},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, u"de handtekening van een certificaat is ongeldig"},
    {X509_V_ERR_CERT_NOT_YET_VALID, u"een certificaat is nog niet geldig"},
    {X509_V_ERR_CERT_HAS_EXPIRED, u"een certificaat is verlopen"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, u"ongeldige begindatum in een certificaat"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, u"ongeldige einddatum in een certificaat"},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
     u"het certificaat is door zichzelf ondertekend en wordt niet vertrouwd"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN,
     u"de keten eindigt in een niet-vertrouwd certificaat dat door zichzelf is ondertekend"},
    {X509_V_ERR_CERT_CHAIN_TOO_LONG, u"de certificaatketen is te lang"},
    {X509_V_ERR_CERT_REVOKED, u"een certificaat is ingetrokken"},
    {X509_V_ERR_INVALID_CA, u"een tussencertificaat is geen certificeringsinstantie"},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, u"de keten is langer dan een certificaat toestaat"},
    {X509_V_ERR_INVALID_PURPOSE, u"een certificaat is niet voor dit doel bestemd"},
    {X509_V_ERR_KEYUSAGE_NO_CERTSIGN, u"een uitgever mag geen certificaten ondertekenen"},
    {X509_V_ERR_CA_KEY_TOO_SMALL, u"de sleutel van een uitgever is te kort"},
    {X509_V_ERR_EE_KEY_TOO_SMALL, u"de sleutel van de ondertekenaar is te kort"},
    {X509_V_ERR_CA_MD_TOO_WEAK, u"een certificaat is met een te zwak hashalgoritme ondertekend"},
    {X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER, u"de uitgever van een intrekkingslijst is onbekend"},
    {X509_V_ERR_CRL_SIGNATURE_FAILURE, u"de handtekening van een intrekkingslijst is ongeldig"},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE,
     u"de handtekening van een intrekkingslijst is niet te lezen"},
    {X509_V_ERR_KEYUSAGE_NO_CRL_SIGN, u"een uitgever mag geen intrekkingslijsten ondertekenen"},
    {X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION,
     u"een intrekkingslijst heeft een onbekende kritieke extensie"},
    {X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD, u"ongeldige begindatum in een intrekkingslijst"},
    {X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD, u"ongeldige einddatum in een intrekkingslijst"},
};

} // namespace

// Call this soon after the failing step: an older error still waiting in the queue counts as the
// first one and is reported in place of the new one.
String OpenSslErrorText() {
    // The first error is the cause; those after it only say which step gave up.
    const unsigned long code = ERR_peek_error();
    // An empty queue gives 0. Without this case the other overload would find no row and answer
    // "OpenSSL-fout 00000000".
    return code != 0 ? OpenSslErrorText(code) : u"onbekende fout"_s;
}

// Works from the code alone and does not touch the queue, so a saved code can still be put into
// words after the queue was cleared.
String OpenSslErrorText(unsigned long code) {
    const int library = ERR_GET_LIB(code);
    const int reason = ERR_GET_REASON(code);
    // This has to come before the table, where an errno could happen to equal a shared reason
    // number and get the text of an ERR_LIB_NONE row.
    if (library == ERR_LIB_SYS) // the reason is the errno of a file OpenSSL opened
        return ErrnoText(reason);
    // The first matching row wins. The ERR_LIB_NONE rows match on the reason alone and stand last,
    // so a row for the particular library goes ahead of them; keep that order when adding rows.
    for (const LibraryReason& r : kReasons)
        if ((r.library == library || r.library == ERR_LIB_NONE) && r.reason == reason)
            return String::fromUtf16(r.text);
    // Padded to eight hexadecimal digits: an unmatched code 600007f becomes "OpenSSL-fout
    // 0600007F".
    return u"OpenSSL-fout "_s + String::number(code, 16).toUpper().rightJustified(8, u'0');
}

// Takes a verification result only; a packed queue code belongs to OpenSslErrorText, as the
// numberings are unrelated.
String CertificateErrorText(int code) {
    for (const CertificateReason& r : kCertificateReasons)
        if (r.code == code)
            return String::fromUtf16(r.text);
    // The number is decimal here, unlike the queue codes: an unlisted 50 gives "certificaatfout
    // 50".
    return Format(u"certificaatfout %d"_s, {code});
}

} // namespace os
