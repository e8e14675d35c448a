/*
 * Builds one fontconfig configuration per process. The configuration makes itself current only
 * when it loads, lists at least one cache folder and gets its fonts built. It comes from the
 * user's own files when one of the fontconfig environment variables is set, and otherwise from the
 * embedded XML text below. In every other case the new configuration is dropped, and fontconfig
 * keeps the start-up it would have run anyway.
 */
#include "report/text/font_configuration.h"

#include <cstdlib>
#include <mutex>

#include "report/text/fontconfig_handles.h"

namespace trevolan::report {

namespace {

// The font and cache folders of Debian's fonts.conf; rule files are found beside it.
constexpr char LeanConfiguration[] = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <include ignore_missing="yes">conf.d/30-metric-aliases.conf</include>
  <include ignore_missing="yes">conf.d/45-latin.conf</include>
  <include ignore_missing="yes">conf.d/49-sansserif.conf</include>
  <include ignore_missing="yes">conf.d/60-latin.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-bookman.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-c059.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-d050000l.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-fallback-backwards.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-fallback-generics.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-gothic.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-nimbus-mono-ps.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-nimbus-roman.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-nimbus-sans.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-p052.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-standard-symbols-ps.conf</include>
  <include ignore_missing="yes">conf.d/61-urw-z003.conf</include>
  <include ignore_missing="yes">conf.d/70-no-bitmaps.conf</include>
  <include ignore_missing="yes">conf.d/90-synthetic.conf</include>
  <include ignore_missing="yes" prefix="xdg">fontconfig/fonts.conf</include>
  <include ignore_missing="yes">local.conf</include>
</fontconfig>
)";

// A variable set to an empty string counts as unset.
bool UserChoseConfiguration() {
    for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Returns true when the configuration lists at least one cache folder. The list is freed before
// the function returns.
bool HasCacheFolder(FcConfig* config) {
    FcStrList* cacheFolders = FcConfigGetCacheDirs(config);
    if (cacheFolders == nullptr) {
        return false;
    }
    bool found = FcStrListNext(cacheFolders) != nullptr;
    FcStrListDone(cacheFolders);
    return found;
}

}  // namespace

void LoadFontConfiguration() {
    static std::once_flag once;
    // call_once makes concurrent callers wait for the first run. Because the lambda never throws,
    // a run that fails is not tried again.
    std::call_once(once, [] {
        // The pointer releases this function's reference on every path, so a configuration that is
        // not made current is destroyed when the lambda ends.
        FcConfigPtr config(FcConfigCreate());
        if (!config) {
            return;
        }
        // A null file name makes fontconfig load its default configuration file, which honours
        // those variables. FcTrue asks fontconfig to report parse errors.
        bool loaded =
            UserChoseConfiguration()
                ? FcConfigParseAndLoad(config.get(), nullptr, FcTrue)
                : FcConfigParseAndLoadFromMemory(
                      config.get(), reinterpret_cast<const FcChar8*>(LeanConfiguration), FcTrue);
        // Without a cache folder every start would scan every font file; fontconfig's own
        // start-up knows what to do then.
        if (loaded && HasCacheFolder(config.get()) && FcConfigBuildFonts(config.get())) {
            // The current configuration holds a reference of its own.
            FcConfigSetCurrent(config.get());
        }
    });
}

}  // namespace trevolan::report
