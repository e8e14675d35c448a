#pragma once

#include <QIcon>
#include <QPixmap>

namespace trevolan::viewer {

// The viewer's pictures and icons, drawn in code so that the program carries no image files.
class ViewerArtwork {
public:
    enum class IconKind {
        Open,
        Export,
        Print,
        Close,
        Exit,
        LayoutDefault,
        LayoutPortrait,
        LayoutLandscape,
        FirstPage,
        PriorPage,
        NextPage,
        LastPage,
        WholePage,
        PageWidth,
        RealSize,
        About,
        Welcome,
    };

    static QIcon Icon(IconKind kind);
    // The welcome window's picture beside its text.
    static QPixmap WelcomePicture(QSize size);
    // The maker's logo of the about window.
    static QPixmap MakerLogo(QSize size);
    // The picture that advertises the maker's other product.
    static QPixmap ProductPicture(QSize size);
};

}  // namespace trevolan::viewer
