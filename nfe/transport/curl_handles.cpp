/*
 * Grows a curl string list that a unique pointer owns.
 */
#include "nfe/transport/curl_handles.h"

#include <new>

namespace trevolan {

void AppendToList(CurlSlistPtr& list, const char* text) {
    curl_slist* grown = Curl().slistAppend(list.get(), text);
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

}  // namespace trevolan
