/*
 * Opens a PKCS#11 module by path and asks its C_GetFunctionList for the function table, which
 * belongs to the module.
 */
#include "nfe/certificates/pkcs11_function_list.h"

#include "platform/exception.h"
#include "platform/format.h"
#include "platform/system_library.h"

namespace trevolan {

CK_FUNCTION_LIST& Pkcs11FunctionList(const std::string& modulePath) {
    const SystemLibrary<Exception> module(modulePath.c_str(), "PKCS#11");
    CK_RV (*getFunctionList)(CK_FUNCTION_LIST_PTR_PTR) = nullptr;
    module.Resolve("C_GetFunctionList", getFunctionList);
    CK_FUNCTION_LIST* functions = nullptr;
    // A non-OK result or a null table raises an Exception naming the module.
    if (getFunctionList(&functions) != CKR_OK || functions == nullptr)
        throw Exception(Format("O módulo PKCS#11 %s não entregou suas funções.", {modulePath}));
    return *functions;
}

}  // namespace trevolan
