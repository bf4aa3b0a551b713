#pragma once
// OpenSSL's reasons in Dutch. OpenSSL words its errors in English; what reaches a user of the
// loader or the tools is said in Dutch instead, from a table of the reasons met in signing and
// checking signatures, with a generic text that names the code for any other.

#include "platform/rtl/String.h"

namespace os {

// The reason of the first error in the thread's OpenSSL error queue (the cause), in Dutch;
// "onbekende fout" when the queue is empty. The queue is left as it is.
String OpenSslErrorText();
// The Dutch text of an error code of an OpenSSL error queue (ERR_get_error's code).
String OpenSslErrorText(unsigned long code);
// The Dutch text of a certificate verification result (X509_STORE_CTX_get_error's code).
String CertificateErrorText(int code);

} // namespace os
