#pragma once

#include <QUrl>

namespace trevolan::viewer {

// Opens web addresses for the viewer's links. The windows take one, so tests can record what a
// click asks for.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(const QUrl& url) = 0;
};

// The desktop's browser (xdg-open through Qt, no shell). Only http and https addresses are
// opened, whatever the configuration holds.
class DesktopUrlOpener : public UrlOpener {
public:
    void Open(const QUrl& url) override;
};

// The maker's site and the page of its other product, set when the program is configured.
QUrl MakerUrl();
QUrl ProductUrl();

}  // namespace trevolan::viewer
