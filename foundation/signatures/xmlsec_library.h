#pragma once

// First: the other headers use the types it declares.
#include <xmlsec/xmlsec.h>

#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysdata.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/list.h>
#include <xmlsec/templates.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

namespace trevolan {

// The libxmlsec1 calls the signature check and the signer make, taken from the library the first
// time one is made: a program that only exports DANFEs neither links nor maps it (nor libxslt,
// which it brings). The headers stay for their types and constants; a transform id of the headers
// (xmlSecTransformExclC14NId) is the call to its GetKlass here.
struct XmlSecLibrary {
    decltype(&::xmlSecInit) init;
    decltype(&::xmlSecCheckVersionExt) checkVersionExt;
    decltype(&::xmlSecErrorsSetCallback) errorsSetCallback;
    decltype(&::xmlSecErrorsGetCode) errorsGetCode;
    decltype(&::xmlSecErrorsGetMsg) errorsGetMsg;
    decltype(&::xmlSecAddIDs) addIDs;
    decltype(&::xmlSecPtrListAdd) ptrListAdd;
    decltype(&::xmlSecPtrListGetSize) ptrListGetSize;
    decltype(&::xmlSecPtrListGetItem) ptrListGetItem;
    decltype(&::xmlSecKeysMngrCreate) keysMngrCreate;
    decltype(&::xmlSecKeysMngrDestroy) keysMngrDestroy;
    decltype(&::xmlSecKeyCreate) keyCreate;
    decltype(&::xmlSecKeyDestroy) keyDestroy;
    decltype(&::xmlSecKeySetValue) keySetValue;
    decltype(&::xmlSecKeyEnsureData) keyEnsureData;
    decltype(&::xmlSecKeyDataDestroy) keyDataDestroy;
    decltype(&::xmlSecDSigCtxCreate) dSigCtxCreate;
    decltype(&::xmlSecDSigCtxDestroy) dSigCtxDestroy;
    decltype(&::xmlSecDSigCtxEnableReferenceTransform) dSigCtxEnableReferenceTransform;
    decltype(&::xmlSecDSigCtxEnableSignatureTransform) dSigCtxEnableSignatureTransform;
    decltype(&::xmlSecDSigCtxSign) dSigCtxSign;
    decltype(&::xmlSecDSigCtxVerify) dSigCtxVerify;
    decltype(&::xmlSecTmplSignatureEnsureKeyInfo) tmplSignatureEnsureKeyInfo;
    decltype(&::xmlSecTmplKeyInfoAddX509Data) tmplKeyInfoAddX509Data;
    decltype(&::xmlSecTmplX509DataAddCertificate) tmplX509DataAddCertificate;
    decltype(&::xmlSecTransformInclC14NGetKlass) transformInclC14NGetKlass;
    decltype(&::xmlSecTransformInclC14NWithCommentsGetKlass) transformInclC14NWithCommentsGetKlass;
    decltype(&::xmlSecTransformExclC14NGetKlass) transformExclC14NGetKlass;
    decltype(&::xmlSecTransformExclC14NWithCommentsGetKlass) transformExclC14NWithCommentsGetKlass;
    decltype(&::xmlSecTransformEnvelopedGetKlass) transformEnvelopedGetKlass;
};

// Loads libxmlsec1 once per process; raises EvlxDependencyException when it is missing or lacks
// a call.
const XmlSecLibrary& XmlSec();

}  // namespace trevolan
