/*
 * Stores the main window's restored size in Qt's native per-user settings. Read and Write each
 * build their own QSettings object under the same names and key, so Read finds what Write stored.
 */
#include "viewer/gui/window_size_settings.h"

#include <QSettings>

namespace trevolan::viewer {

namespace {

const QString organisation = QStringLiteral("Korvalis");
const QString application = QStringLiteral("zuraruza");
const QString restoredSizeKey = QStringLiteral("MainWindow/RestoredSize");

}  // namespace

QSize WindowSizeSettings::Read() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation,
                             application);
    // A key that was never written converts to an invalid QSize.
    return settings.value(restoredSizeKey).toSize();
}

void WindowSizeSettings::Write(const QSize& size) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.setValue(restoredSizeKey, size);
}

}  // namespace trevolan::viewer
