/*
 * Wraps FcConfig in a unique_ptr that calls FcConfigDestroy when released or destroyed.
 */
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>

namespace trevolan::report {

struct FcConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;

}  // namespace trevolan::report
