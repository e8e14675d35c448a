/*
 * Get loads each PKCS#11 module path once and caches it for later calls. Loading checks that the
 * file exists, creates a libp11 context, loads the module, takes its raw function list and builds
 * TokenLogins over it, then reads the slots. TokenSlots and FindToken look only at the newest slot
 * list. ReadSlotsAgain builds (slot id, provider name) pairs from the raw module calls and from
 * the newest list, and adds a new list when the two sets differ. Both sides build names with
 * ProviderName, so they compare equal.
 */
#include "nfe/certificates/pkcs11_module.h"

#include <map>
#include <set>
#include <utility>

#include "foundation/signatures/openssl_handles.h"
#include "nfe/certificates/pkcs11_function_list.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/format.h"

namespace trevolan {
namespace {

// A text of a token's information, which the module pads with blanks.
std::string Unpadded(std::string_view text) {
    // Trims trailing blanks and NULs: "Token A   " becomes "Token A", and a field of only blanks
    // becomes empty.
    const auto end = text.find_last_not_of(std::string_view(" \0", 2));
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

std::string ProviderName(std::string_view label, std::string_view serial) {
    const std::string serialText = Unpadded(serial);
    // For example, label "Token" with serial "12AB" gives "Token (12AB)"; with an empty serial it
    // gives just "Token".
    return Unpadded(label) + (serialText.empty() ? "" : " (" + serialText + ")");
}

template <std::size_t Size>
std::string_view FieldText(const unsigned char (&field)[Size]) {
    // Covers the whole fixed-size CK_TOKEN_INFO field, which has no terminator; Unpadded then
    // trims the padding.
    return {reinterpret_cast<const char*>(field), Size};
}

// A null label or serial from libp11 reads as empty text.
std::string_view TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::string TokenProviderName(const PKCS11_SLOT* slot) {
    return ProviderName(TextOrEmpty(slot->token->label), TextOrEmpty(slot->token->serialnr));
}

Pkcs11Module::Pkcs11Module(const std::string& path) {
    // A module path that names no file is not handed to libp11, which would print its failure.
    if (path.find('/') != std::string::npos && !FileExists(path))
        throw Exception(Format("O módulo PKCS#11 %s não está instalado.", {path}));
    context_ = P11().ctxNew();
    if (context_ == nullptr) throw Exception("libp11 não pôde ser iniciada.");
    // On failure the context is freed and the pending OpenSSL errors are taken off the queue
    // before throwing.
    if (P11().ctxLoad(context_, path.c_str()) != 0) {
        P11().ctxFree(context_);
        TakeOpenSslErrors();
        throw Exception(Format("O módulo PKCS#11 %s não pôde ser carregado.", {path}));
    }
    // Taken after ctxLoad, so the table comes from the module libp11 has just loaded.
    functions_ = &Pkcs11FunctionList(path);
    logins_ = std::make_unique<TokenLogins>(*functions_);
    // The result is ignored: a module whose slots cannot be read has no lists, and TokenSlots
    // returns nothing until ReadSlotsAgain succeeds.
    ReadSlots();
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

bool Pkcs11Module::ReadSlots() {
    SlotList list;
    if (P11().enumerateSlots(context_, &list.slots, &list.count) != 0) {
        TakeOpenSslErrors();
        return false;
    }
    // Each successful read appends a list, and earlier lists stay in place.
    lists_.push_back(list);
    return true;
}

std::vector<PKCS11_SLOT*> Pkcs11Module::TokenSlots() const {
    std::vector<PKCS11_SLOT*> slots;
    if (lists_.empty()) return slots;
    const SlotList& newest = lists_.back();
    for (unsigned int i = 0; i < newest.count; ++i)
        if (newest.slots[i].token != nullptr && newest.slots[i].token->initialized)
            slots.push_back(&newest.slots[i]);
    return slots;
}

PKCS11_SLOT* Pkcs11Module::FindToken(const std::string& providerName) const {
    for (PKCS11_SLOT* slot : TokenSlots())
        if (TokenProviderName(slot) == providerName) return slot;
    return nullptr;
}

bool Pkcs11Module::ReadSlotsAgain() {
    if (functions_ == nullptr) return false;
    // The tokens the module reports now, each with its slot, against those of the newest list.
    CK_ULONG count = 0;
    std::vector<CK_SLOT_ID> ids;
    CK_RV result = CKR_BUFFER_TOO_SMALL;
    // Asks for the count first, then fills the ids. If a token arrives between the two calls, the
    // fill reports CKR_BUFFER_TOO_SMALL and the loop asks again.
    while (result == CKR_BUFFER_TOO_SMALL) {
        if (functions_->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) return false;
        ids.resize(count);
        result = functions_->C_GetSlotList(CK_TRUE, ids.data(), &count);
    }
    if (result != CKR_OK) return false;
    // Shrinks the vector to the number of ids the module actually wrote.
    ids.resize(count);
    // A pair holds both the slot id and the name. So {(1, "Token (A)")} against {(1, "Token (B)")}
    // counts as a change, just like a token that was added or removed.
    std::set<std::pair<CK_SLOT_ID, std::string>> reported;
    for (const CK_SLOT_ID id : ids) {
        CK_TOKEN_INFO info{};
        if (functions_->C_GetTokenInfo(id, &info) == CKR_OK &&
            (info.flags & CKF_TOKEN_INITIALIZED) != 0)
            reported.emplace(id, ProviderName(FieldText(info.label), FieldText(info.serialNumber)));
    }
    std::set<std::pair<CK_SLOT_ID, std::string>> listed;
    for (PKCS11_SLOT* slot : TokenSlots())
        listed.emplace(P11().getSlotidFromSlot(slot), TokenProviderName(slot));
    // A new list is read only when the sets differ; the result is false when they match or when
    // reading fails.
    return reported != listed && ReadSlots();
}

unsigned long Pkcs11Module::Unlock(PKCS11_SLOT* slot, const std::string& pin) {
    return logins_->Unlock(P11().getSlotidFromSlot(slot), TokenProviderName(slot), pin);
}

std::string Pkcs11IdText(const unsigned char* id, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // High nibble first, then low: the bytes {0x01, 0xFF} give "01FF".
        text += digits[id[i] >> 4];
        text += digits[id[i] & 0x0F];
    }
    return text;
}

}  // namespace trevolan
