#include "nfe/certificates/pkcs11_module.h"

#include <map>
#include <memory>

#include "foundation/signatures/openssl_handles.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/format.h"

namespace trevolan {

Pkcs11Module::Pkcs11Module(const std::string& path) {
    // A module path that names no file is not handed to libp11, which would print its failure.
    if (path.find('/') != std::string::npos && !FileExists(path))
        throw Exception(Format("O módulo PKCS#11 %s não está instalado.", {path}));
    context_ = P11().ctxNew();
    if (context_ == nullptr) throw Exception("libp11 não pôde ser iniciada.");
    if (P11().ctxLoad(context_, path.c_str()) != 0) {
        P11().ctxFree(context_);
        TakeOpenSslErrors();
        throw Exception(Format("O módulo PKCS#11 %s não pôde ser carregado.", {path}));
    }
    if (P11().enumerateSlots(context_, &slots_, &slotCount_) != 0) {
        slots_ = nullptr;
        slotCount_ = 0;
        TakeOpenSslErrors();
    }
}

Pkcs11Module& Pkcs11Module::Get(const std::string& path) {
    static std::mutex modulesMutex;
    // Never freed: keys and logins of the module stay valid until the process ends.
    static auto* modules = new std::map<std::string, std::unique_ptr<Pkcs11Module>>();
    std::lock_guard lock(modulesMutex);
    auto found = modules->find(path);
    if (found == modules->end()) {
        P11();  // libp11 itself missing is an error of the installation, not an empty reader
        std::unique_ptr<Pkcs11Module> module;
        try {
            module.reset(new Pkcs11Module(path));
        } catch (const Exception&) {
            // Not kept under the path, so a module installed later is loaded by the next Get.
            static auto* withoutModule = new Pkcs11Module();
            return *withoutModule;
        }
        found = modules->emplace(path, std::move(module)).first;
    }
    return *found->second;
}

std::vector<PKCS11_SLOT*> Pkcs11Module::TokenSlots() const {
    std::vector<PKCS11_SLOT*> slots;
    for (unsigned int i = 0; i < slotCount_; ++i)
        if (slots_[i].token != nullptr && slots_[i].token->initialized) slots.push_back(&slots_[i]);
    return slots;
}

PKCS11_SLOT* Pkcs11Module::FindToken(const std::string& label) const {
    for (PKCS11_SLOT* slot : TokenSlots())
        if (slot->token->label != nullptr && label == slot->token->label) return slot;
    return nullptr;
}

std::string Pkcs11IdText(const unsigned char* id, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 0x0F];
    }
    return text;
}

}  // namespace trevolan
