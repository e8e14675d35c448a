#pragma once

#include <string>

#include "foundation/files/monotonic_clock.h"

namespace trevolan {

// True when another open file holds a lock on the file (another program writing it); false
// when it does not exist or cannot be opened at all, so that reading it fails at once with the
// file's own error instead of waiting.
bool IsFileInUse(const std::string& fileName);

// The whole file as text (by its byte-order mark, else UTF-8 when valid, else Windows-1252).
// While the file is in use it waits in steps of 100 ms, for 30 seconds at most; then raises
// EvlxException "O arquivo %s está em uso por outro processo.". Raises Exception naming the
// file when it cannot be read.
std::string LoadTextFromFile(const std::string& fileName);
std::string LoadTextFromFile(const std::string& fileName, MonotonicClock& clock);

// Writes the text's lines (split at CR, LF or CR LF), each followed by CR LF, as UTF-8 without
// byte-order mark, replacing the file whole. Waits like LoadTextFromFile, and first makes sure
// that a configured network folder is reachable (ReconnectNetworkDrive).
void SaveTextToFile(const std::string& text, const std::string& fileName);
void SaveTextToFile(const std::string& text, const std::string& fileName, MonotonicClock& clock);

}  // namespace trevolan
