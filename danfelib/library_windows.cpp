/*
 * Keeps the registered windows object in an atomic pointer, so registration and lookup from
 * different threads do not race.
 */
#include "danfelib/library_windows.h"

#include <atomic>

namespace trevolan {

namespace {

std::atomic<LibraryWindows*> registeredWindows{nullptr};

}  // namespace

void RegisterLibraryWindows(LibraryWindows* windows) { registeredWindows = windows; }

LibraryWindows* RegisteredLibraryWindows() { return registeredWindows; }

}  // namespace trevolan
