/*
 * Builds the Portuguese messages for file failures and throws each one as Exception. Every
 * function here is [[noreturn]], so a caller uses it in place of a throw. The system's reason is
 * appended after the sentence. A path that is not a regular file is described by the type its stat
 * mode bits give.
 */
#include "platform/file_errors_p.h"

#include <sys/stat.h>

#include <system_error>

#include "platform/exception.h"

namespace trevolan {
namespace {

// What a path that is no regular file is, for the message that refuses it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "uma pasta";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "um dispositivo";
    if (S_ISFIFO(mode)) return "um FIFO";
    if (S_ISSOCK(mode)) return "um socket";
    // Reached only when none of the mode tests above matches.
    return "uma entrada de tipo desconhecido";
}

}  // namespace

// The text comes from std::system_category, so it is in the system's wording rather than
// Portuguese.
std::string SystemReason(int error) { return std::system_category().message(error); }

void CannotOpen(const std::string& path, int error) {
    throw Exception("Não foi possível abrir o arquivo \"" + path + "\". " + SystemReason(error));
}

// The errno overload only turns the number into text, so both overloads give the same message.
void CannotCreate(const std::string& path, int error) { CannotCreate(path, SystemReason(error)); }

void CannotCreate(const std::string& path, const std::string& reason) {
    throw Exception("Não foi possível criar o arquivo \"" + path + "\". " + reason);
}

// For a folder with action "abrir", this gives "Não foi possível abrir o arquivo "x". O caminho é
// uma pasta, não um arquivo comum."
void NotARegularFile(const std::string& action, const std::string& path, mode_t mode) {
    throw Exception("Não foi possível " + action + " o arquivo \"" + path + "\". O caminho é " +
                    KindOf(mode) + ", não um arquivo comum.");
}

}  // namespace trevolan
