#pragma once
// libcurl, loaded when the first request goes out rather than with the program: with the two
// dozen libraries it brings along, loading it at the start would add some 20 ms, two fifths, to
// the time until the splash window is painted.

#include "platform/rtl/String.h"

#include <curl/curl.h>

namespace http {

// The libcurl functions the client calls, by their libcurl names.
struct CurlFunctions {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_version_info) version_info;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_strerror) multi_strerror;
};

// The library of the system, loaded and initialised on the first call; it stays loaded to the
// end of the process. Raises EHttpError, naming the library and the reason, when it cannot be
// loaded, lacks a function or is older than the client needs; a later call tries again.
const CurlFunctions& Curl();

// Loads the library `fileName` and checks it as Curl() does, without initialising or keeping
// it. For the tests.
void TryLoadCurl(const String& fileName);

} // namespace http
