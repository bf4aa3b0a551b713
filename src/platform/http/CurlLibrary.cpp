/*
 * Loads libcurl at run time and hands out a table of its functions. Load opens the file, fills the
 * table through Bind and checks the version; a failure in these steps goes through RefuseLibrary
 * as an EHttpError with the file name and the reason. Curl() does this for the default file, adds
 * the global initialisation and keeps the result, while TryLoadCurl only tries a file out.
 */
#include "platform/http/CurlLibrary_p.h"
#include "platform/http/HttpErrors.h"
#include "platform/os/Library.h"
#include "platform/rtl/Format.h"

#include <memory>

namespace http {

namespace {

// libcurl's interface number; it has been 4 since 2006.
constexpr char kCurlFileName[] = "libcurl.so.4";
// CURLOPT_PROTOCOLS_STR, the client's only-http-and-https rule, came with 7.85.0.
constexpr unsigned kOldestVersion = 0x075500;

// The pointers in functions lead into library, so they are good only while it stays loaded; keep
// the two together.
struct LoadedCurl {
    std::unique_ptr<os::Library> library;
    CurlFunctions functions{};
};

[[noreturn]] void RefuseLibrary(const String& fileName, const String& reason) {
    throw EHttpError(
        Format(QStringLiteral("Cannot use the HTTP library %s: %s"), {fileName, reason}));
}

template <typename Function>
void Bind(const os::Library& library, const String& fileName, const char* symbol,
          Function& function) {
    // The target type is deduced from the table's field, so the compiler cannot notice a symbol
    // name paired with the wrong field.
    function = reinterpret_cast<Function>(library.Export(symbol));
    if (function == nullptr)
        RefuseLibrary(fileName,
                      Format(QStringLiteral("it lacks %s"), {String::fromLatin1(symbol)}));
}

std::unique_ptr<LoadedCurl> Load(const String& fileName) {
    auto curl = std::make_unique<LoadedCurl>();
    curl->library = os::Library::Load(fileName);
    if (!curl->library)
        RefuseLibrary(fileName, os::LastLibraryErrorText());
    const os::Library& library = *curl->library;
    CurlFunctions& f = curl->functions;
    // Binding comes before the version check, which itself calls through the table. A library that
    // lacks one of these names is refused for that, whatever its version.
    Bind(library, fileName, "curl_global_init", f.global_init);
    Bind(library, fileName, "curl_version_info", f.version_info);
    Bind(library, fileName, "curl_easy_init", f.easy_init);
    Bind(library, fileName, "curl_easy_cleanup", f.easy_cleanup);
    Bind(library, fileName, "curl_easy_setopt", f.easy_setopt);
    Bind(library, fileName, "curl_easy_getinfo", f.easy_getinfo);
    Bind(library, fileName, "curl_easy_strerror", f.easy_strerror);
    Bind(library, fileName, "curl_slist_append", f.slist_append);
    Bind(library, fileName, "curl_slist_free_all", f.slist_free_all);
    Bind(library, fileName, "curl_multi_init", f.multi_init);
    Bind(library, fileName, "curl_multi_cleanup", f.multi_cleanup);
    Bind(library, fileName, "curl_multi_add_handle", f.multi_add_handle);
    Bind(library, fileName, "curl_multi_remove_handle", f.multi_remove_handle);
    Bind(library, fileName, "curl_multi_perform", f.multi_perform);
    Bind(library, fileName, "curl_multi_poll", f.multi_poll);
    Bind(library, fileName, "curl_multi_wakeup", f.multi_wakeup);
    Bind(library, fileName, "curl_multi_info_read", f.multi_info_read);
    Bind(library, fileName, "curl_multi_strerror", f.multi_strerror);

    const curl_version_info_data* version = f.version_info(CURLVERSION_NOW);
    // The number holds one byte per part: 7.85.0 is 0x075500, as 85 is 0x55, so 7.84.0 (0x075400)
    // is refused.
    if (version == nullptr || version->version_num < kOldestVersion)
        RefuseLibrary(fileName,
                      Format(QStringLiteral("version %s is older than 7.85.0"),
                             {String::fromLatin1(version != nullptr ? version->version : "?")}));
    return curl;
}

const LoadedCurl* LoadAndInitialise() {
    const String fileName = QString::fromLatin1(kCurlFileName);
    std::unique_ptr<LoadedCurl> curl = Load(fileName);
    const CurlFunctions& f = curl->functions;
    if (const CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        RefuseLibrary(fileName, String::fromUtf8(f.easy_strerror(code)));
    return curl.release();
}

} // namespace

// The static is initialised once even if threads race for the first call. If loading throws, it
// stays uninitialised and the next call tries again.
const CurlFunctions& Curl() {
    // Never unloaded: a worker may still be ending a transfer while static objects are destroyed.
    static const LoadedCurl* const curl = LoadAndInitialise();
    return curl->functions;
}

void TryLoadCurl(const String& fileName) {
    // The result is dropped at once, so the caller learns the outcome only from whether this
    // throws. Global initialisation is not part of the trial.
    Load(fileName);
}

} // namespace http
