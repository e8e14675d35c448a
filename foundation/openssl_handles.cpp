/*
 * Helpers over OpenSSL called directly: a second owner for a certificate or key by raising its
 * reference count before wrapping it, memory BIOs in and out, and the thread's error queue drained
 * into one message.
 */
#include "foundation/openssl_handles.h"

#include <openssl/err.h>

#include <climits>

namespace trevolan {

X509Ptr ShareX509(X509* certificate) {
    if (certificate != nullptr) X509_up_ref(certificate);
    return X509Ptr(certificate);
}

EvpPkeyPtr ShareEvpPkey(EVP_PKEY* key) {
    if (key != nullptr) EVP_PKEY_up_ref(key);
    return EvpPkeyPtr(key);
}

BioPtr MemoryBio(std::string_view bytes) {
    // BIO_new_mem_buf takes an int length, so a view longer than INT_MAX exposes only its first
    // INT_MAX bytes.
    const int size =
        bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes.size());
    return BioPtr(BIO_new_mem_buf(bytes.data(), size));
}

std::string BioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string TakeOpenSslErrors() {
    std::string text;
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

}  // namespace trevolan
