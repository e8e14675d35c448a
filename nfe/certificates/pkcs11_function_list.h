#pragma once

#include <p11-kit/pkcs11.h>

#include <string>

namespace trevolan {

// The calls of a PKCS#11 module itself, for what libp11 does not give: the state of a session,
// which tells whether the process is logged in to a token, the login itself, and the module's
// own list of slots. Taken from the module libp11 has loaded and initialised (the system loader
// hands back the library already loaded under the same name). Raises Exception when the module
// has no function list.
CK_FUNCTION_LIST& Pkcs11FunctionList(const std::string& modulePath);

}  // namespace trevolan
