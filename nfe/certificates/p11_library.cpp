/*
 * Resolves each libp11 call the smart-card code needs, by name, from libp11.so.3 into a P11Library
 * table. This happens the first time P11 is called. The table is kept in a function-local static,
 * so later calls return it without loading the library again.
 */
#include "nfe/certificates/p11_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

P11Library Load() {
    const SystemLibrary<EvlxDependencyException> library("libp11.so.3", "de cartões inteligentes");
    P11Library p11{};
    library.Resolve("PKCS11_CTX_new", p11.ctxNew);
    library.Resolve("PKCS11_CTX_load", p11.ctxLoad);
    library.Resolve("PKCS11_CTX_free", p11.ctxFree);
    library.Resolve("PKCS11_enumerate_slots", p11.enumerateSlots);
    library.Resolve("PKCS11_enumerate_certs", p11.enumerateCerts);
    library.Resolve("PKCS11_enumerate_keys", p11.enumerateKeys);
    library.Resolve("PKCS11_enumerate_public_keys", p11.enumeratePublicKeys);
    library.Resolve("PKCS11_get_private_key", p11.getPrivateKey);
    library.Resolve("PKCS11_get_slotid_from_slot", p11.getSlotidFromSlot);
    library.Resolve("PKCS11_remove_certificate", p11.removeCertificate);
    return p11;
}

}  // namespace

const P11Library& P11() {
    // If Load throws, the static stays uninitialised, so the next call tries to load libp11 again.
    static const P11Library p11 = Load();
    return p11;
}

}  // namespace trevolan
