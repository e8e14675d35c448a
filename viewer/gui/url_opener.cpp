/*
 * Passes only http and https addresses to the desktop service and drops any other scheme silently;
 * the two addresses come from build-time macros.
 */
#include "viewer/gui/url_opener.h"

#include <QDesktopServices>

namespace trevolan::viewer {

void DesktopUrlOpener::Open(const QUrl& url) {
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
    }
}

QUrl MakerUrl() { return QUrl(QStringLiteral(ZURARUZA_MAKER_URL)); }

QUrl ProductUrl() { return QUrl(QStringLiteral(ZURARUZA_PRODUCT_URL)); }

}  // namespace trevolan::viewer
