/*
 * Grows a curl header list held by CurlSlistPtr without ever freeing it twice.
 */
#include "nfe/curl_handles.h"

#include <new>

namespace trevolan {

void AppendToList(CurlSlistPtr& list, const char* text) {
    curl_slist* grown = curl_slist_append(list.get(), text);
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

}  // namespace trevolan
