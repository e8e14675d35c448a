#pragma once

#include <string>

namespace trevolan {

// Result codes of a network connection, as the configuration's users know them from the
// original platform; 0 is success.
namespace connection_error {
inline constexpr int kAccessDenied = 5;
inline constexpr int kBadNetPath = 53;
inline constexpr int kBadDeviceType = 66;
inline constexpr int kBusy = 170;
inline constexpr int kBadDevice = 1200;
inline constexpr int kDeviceAlreadyRemembered = 1202;
inline constexpr int kNoNetOrBadPath = 1203;
inline constexpr int kBadProvider = 1204;
inline constexpr int kCannotOpenProfile = 1205;
inline constexpr int kBadProfile = 1206;
inline constexpr int kExtendedError = 1208;
inline constexpr int kLogonFailure = 1326;
inline constexpr int kNoNetwork = 2138;
// A failure that none of the codes above describes.
inline constexpr int kUnlisted = -1;
}  // namespace connection_error

// Makes a network folder available. On this system shares are mounted by the system's own
// configuration (fstab, autofs, systemd automount), which also holds their credentials; the
// program only asks for the folder, which makes an automounter mount it.
class NetworkMounter {
public:
    virtual ~NetworkMounter() = default;

    // Asks for the folder, as the given user, or with the current credentials when user is "".
    // Returns 0 or one of the connection_error codes.
    virtual int Connect(const std::string& folder, const std::string& user) = 0;
    // Lets the folder go; the result is not reported.
    virtual void Disconnect(const std::string& folder) = 0;
    // True when the folder exists and can be listed.
    virtual bool IsReachable(const std::string& folder) = 0;
};

// The mounter that touches the folder to trigger the system's automount. It never mounts or
// unmounts by itself (that needs the administrator), so Disconnect does nothing and user names
// are left to the system's mount configuration.
NetworkMounter& SystemNetworkMounter();

// The connection code that stands for a system error number.
int ConnectionErrorFromErrno(int error);

}  // namespace trevolan
