/*
 * Binds the libxmlsec1 calls at run time. Load opens the shared library and fills an XmlSecLibrary
 * with one function pointer per call. XmlSec keeps the result in a function-local static, so the
 * lookup runs once per process. Every other wrapper reaches xmlsec only through XmlSec(), so the
 * first such call decides whether the library is present.
 */
#include "foundation/signatures/xmlsec_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

XmlSecLibrary Load() {
    const SystemLibrary<EvlxDependencyException> library("libxmlsec1.so.1", "de assinatura XML");
    // Value-initialised, so any member that no Resolve below sets stays null rather than
    // indeterminate.
    XmlSecLibrary xmlSec{};
    // Each member's type is the declared signature of the function it names, so every pointer is
    // called exactly as the xmlsec headers declare it.
    library.Resolve("xmlSecInit", xmlSec.init);
    library.Resolve("xmlSecCheckVersionExt", xmlSec.checkVersionExt);
    library.Resolve("xmlSecErrorsSetCallback", xmlSec.errorsSetCallback);
    library.Resolve("xmlSecErrorsGetCode", xmlSec.errorsGetCode);
    library.Resolve("xmlSecErrorsGetMsg", xmlSec.errorsGetMsg);
    library.Resolve("xmlSecAddIDs", xmlSec.addIDs);
    library.Resolve("xmlSecPtrListAdd", xmlSec.ptrListAdd);
    library.Resolve("xmlSecPtrListGetSize", xmlSec.ptrListGetSize);
    library.Resolve("xmlSecPtrListGetItem", xmlSec.ptrListGetItem);
    library.Resolve("xmlSecKeysMngrCreate", xmlSec.keysMngrCreate);
    library.Resolve("xmlSecKeysMngrDestroy", xmlSec.keysMngrDestroy);
    library.Resolve("xmlSecKeyCreate", xmlSec.keyCreate);
    library.Resolve("xmlSecKeyDestroy", xmlSec.keyDestroy);
    library.Resolve("xmlSecKeySetValue", xmlSec.keySetValue);
    library.Resolve("xmlSecKeyEnsureData", xmlSec.keyEnsureData);
    library.Resolve("xmlSecKeyDataDestroy", xmlSec.keyDataDestroy);
    library.Resolve("xmlSecDSigCtxCreate", xmlSec.dSigCtxCreate);
    library.Resolve("xmlSecDSigCtxDestroy", xmlSec.dSigCtxDestroy);
    library.Resolve("xmlSecDSigCtxEnableReferenceTransform", xmlSec.dSigCtxEnableReferenceTransform);
    library.Resolve("xmlSecDSigCtxEnableSignatureTransform", xmlSec.dSigCtxEnableSignatureTransform);
    library.Resolve("xmlSecDSigCtxSign", xmlSec.dSigCtxSign);
    library.Resolve("xmlSecDSigCtxVerify", xmlSec.dSigCtxVerify);
    library.Resolve("xmlSecTmplSignatureEnsureKeyInfo", xmlSec.tmplSignatureEnsureKeyInfo);
    library.Resolve("xmlSecTmplKeyInfoAddX509Data", xmlSec.tmplKeyInfoAddX509Data);
    library.Resolve("xmlSecTmplX509DataAddCertificate", xmlSec.tmplX509DataAddCertificate);
    library.Resolve("xmlSecTransformInclC14NGetKlass", xmlSec.transformInclC14NGetKlass);
    library.Resolve("xmlSecTransformInclC14NWithCommentsGetKlass",
                    xmlSec.transformInclC14NWithCommentsGetKlass);
    library.Resolve("xmlSecTransformExclC14NGetKlass", xmlSec.transformExclC14NGetKlass);
    library.Resolve("xmlSecTransformExclC14NWithCommentsGetKlass",
                    xmlSec.transformExclC14NWithCommentsGetKlass);
    library.Resolve("xmlSecTransformEnvelopedGetKlass", xmlSec.transformEnvelopedGetKlass);
    return xmlSec;
}

}  // namespace

const XmlSecLibrary& XmlSec() {
    // A function-local static is initialised once even when several threads make the first call at
    // the same time. If Load throws, the static stays uninitialised and the next call loads again,
    // so a missing library is reported on every call and not just the first.
    static const XmlSecLibrary xmlSec = Load();
    return xmlSec;
}

}  // namespace trevolan
