#pragma once

#include <curl/curl.h>

namespace trevolan {

// The libcurl calls the web services and the mailer make, taken from libcurl the first time one
// is made: libcurl brings some thirty libraries of its own (Kerberos, LDAP, SSH, GnuTLS, HTTP/2),
// which a program that only exports DANFEs should neither map nor link at start-up. curl.h stays
// for its types and constants.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_version_info) versionInfo;
    decltype(&::curl_easy_init) easyInit;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_easy_escape) easyEscape;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_multi_cleanup) multiCleanup;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
    decltype(&::curl_mime_init) mimeInit;
    decltype(&::curl_mime_free) mimeFree;
    decltype(&::curl_mime_addpart) mimeAddpart;
    decltype(&::curl_mime_data) mimeData;
    decltype(&::curl_mime_filename) mimeFilename;
    decltype(&::curl_mime_type) mimeType;
    decltype(&::curl_mime_encoder) mimeEncoder;
    decltype(&::curl_mime_headers) mimeHeaders;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_free) free;
};

// Loads libcurl once per process; raises EvlxDependencyException when it is missing or lacks a
// call.
const CurlLibrary& Curl();

}  // namespace trevolan
