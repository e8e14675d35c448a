#pragma once

#include <QSize>

namespace trevolan::viewer {

// The main window's size when it is not maximised, kept per user between runs in Qt's settings,
// where desktop programs keep such state ($XDG_CONFIG_HOME/Korvalis/zuraruza.conf). The viewer's
// own settings file and its recent list hold nothing of it.
class WindowSizeSettings {
public:
    // An invalid size when none was kept.
    static QSize Read();
    static void Write(const QSize& size);
};

}  // namespace trevolan::viewer
