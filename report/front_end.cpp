#include "report/front_end.h"

#include <atomic>

namespace trevolan::report {

namespace {

std::atomic<FrontEnd*> registeredFrontEnd{nullptr};

}  // namespace

void RegisterFrontEnd(FrontEnd* frontEnd) { registeredFrontEnd = frontEnd; }

FrontEnd* RegisteredFrontEnd() { return registeredFrontEnd; }

}  // namespace trevolan::report
