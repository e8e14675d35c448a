/*
 * Turns network-folder requests into directory listings. The shared AutomountTrigger answers
 * Connect and IsReachable by opening and reading the folder, which lets an automounter mount a
 * share. A failing errno is translated into a connection code.
 */
#include "foundation/files/network_mounter.h"

#include <dirent.h>

#include <cerrno>

namespace trevolan {
namespace {

// Lists the first entry of the folder: opening and reading it is what makes an automounter
// mount the share. Returns 0 or the system error number.
int TouchFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return errno;
    // Cleared first because readdir returns null both at the end of the folder and on error. Only
    // a set errno means failure, so an empty folder counts as reachable.
    errno = 0;
    ::readdir(dir);
    const int error = errno;
    ::closedir(dir);
    return error;
}

class AutomountTrigger : public NetworkMounter {
public:
    int Connect(const std::string& folder, const std::string&) override {
        const int error = TouchFolder(folder);
        return error == 0 ? 0 : ConnectionErrorFromErrno(error);
    }
    void Disconnect(const std::string&) override {}
    bool IsReachable(const std::string& folder) override { return TouchFolder(folder) == 0; }
};

}  // namespace

NetworkMounter& SystemNetworkMounter() {
    static AutomountTrigger mounter;
    return mounter;
}

int ConnectionErrorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return connection_error::kAccessDenied;
        case ENOENT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
            return connection_error::kBadNetPath;
        case ENOTDIR:
            return connection_error::kBadDeviceType;
        case EBUSY:
            return connection_error::kBusy;
        case ENETUNREACH:
        case ENETDOWN:
            return connection_error::kNoNetwork;
        default:
            // TvlxRede's message table has no entry for kUnlisted, so Conectar raises nothing for
            // these errors.
            return connection_error::kUnlisted;
    }
}

}  // namespace trevolan
