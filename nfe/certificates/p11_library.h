#pragma once

#include <libp11.h>

namespace trevolan {

// The libp11 calls the smart-card certificate store makes, taken from libp11 the first time a
// PKCS#11 module is loaded: a program that only exports DANFEs neither links nor maps it.
// libp11.h stays for its types.
struct P11Library {
    decltype(&::PKCS11_CTX_new) ctxNew;
    decltype(&::PKCS11_CTX_load) ctxLoad;
    decltype(&::PKCS11_CTX_free) ctxFree;
    decltype(&::PKCS11_enumerate_slots) enumerateSlots;
    decltype(&::PKCS11_enumerate_certs) enumerateCerts;
    decltype(&::PKCS11_enumerate_keys) enumerateKeys;
    decltype(&::PKCS11_enumerate_public_keys) enumeratePublicKeys;
    decltype(&::PKCS11_get_private_key) getPrivateKey;
    decltype(&::PKCS11_get_slotid_from_slot) getSlotidFromSlot;
    decltype(&::PKCS11_remove_certificate) removeCertificate;
};

// Loads libp11 once per process; raises EvlxDependencyException when it is missing or lacks a
// call.
const P11Library& P11();

}  // namespace trevolan
