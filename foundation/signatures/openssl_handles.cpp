#include "foundation/signatures/openssl_handles.h"

#include <climits>

namespace trevolan {

X509Ptr ShareX509(X509* certificate) {
    if (certificate != nullptr) Crypto().x509UpRef(certificate);
    return X509Ptr(certificate);
}

EvpPkeyPtr ShareEvpPkey(EVP_PKEY* key) {
    if (key != nullptr) Crypto().evpPkeyUpRef(key);
    return EvpPkeyPtr(key);
}

BioPtr MemoryBio(std::string_view bytes) {
    const int size =
        bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes.size());
    return BioPtr(Crypto().bioNewMemBuf(bytes.data(), size));
}

std::string BioBytes(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data
    const long size = Crypto().bioCtrl(bio, BIO_CTRL_INFO, 0, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string TakeOpenSslErrors() {
    std::string text;
    for (unsigned long code = Crypto().errGetError(); code != 0; code = Crypto().errGetError()) {
        char buffer[256];
        Crypto().errErrorStringN(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

}  // namespace trevolan
