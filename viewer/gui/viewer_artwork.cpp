/*
 * Paints the viewer's icons and pictures with QPainter at run time. DrawIcon draws each icon in a
 * 32-unit square, and Icon renders it at one and two device pixels per unit into one QIcon. The
 * larger pictures scale their parts from the size asked for. Shared helpers draw the folded sheet,
 * the arrows, centred bold text, the badges and the mark.
 */
#include "viewer/gui/viewer_artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace trevolan::viewer {

namespace {

constexpr int iconSize = 32;
const QColor ink(0x1f, 0x4e, 0x8c);
const QColor paper(Qt::white);
const QColor accent(0xd9, 0x6c, 0x1f);

// A sheet of paper with a folded corner and a few lines of text on it.
void DrawSheet(QPainter& painter, const QRectF& sheet) {
    // The fold is 28% of the shorter side: for the 20 by 26 export sheet it is 5.6.
    const qreal fold = std::min(sheet.width(), sheet.height()) * 0.28;
    QPolygonF outline({sheet.topLeft(), sheet.topRight() - QPointF(fold, 0),
                       sheet.topRight() + QPointF(0, fold), sheet.bottomRight(),
                       sheet.bottomLeft()});
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(paper);
    painter.drawPolygon(outline);
    // These two lines draw the turned-down flap inside the cut corner.
    painter.drawLine(sheet.topRight() - QPointF(fold, 0), sheet.topRight() + QPointF(-fold, fold));
    painter.drawLine(sheet.topRight() + QPointF(-fold, fold), sheet.topRight() + QPointF(0, fold));
    painter.setPen(QPen(QColor(0x8d, 0xb2, 0xe3), 1.2));
    // Text lines start below the fold and step by 4 while more than 3 units remain above the
    // bottom: the sheet at top 3 with height 26 gets lines at 11.6, 15.6, 19.6 and 23.6.
    for (qreal y = sheet.top() + fold + 3; y < sheet.bottom() - 3; y += 4) {
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
}

// An arrow head pointing left or right, with a bar at its tip when it goes to the end.
void DrawArrow(QPainter& painter, bool right, bool toEnd) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Both heads are triangles spanning y 6 to 26 around the square's middle line, pointing to x
    // 24 on the right or to x 8 on the left.
    const qreal tip = right ? 24 : 8;
    const qreal back = right ? 10 : 22;
    painter.drawPolygon(QPolygonF({QPointF(back, 6), QPointF(tip, 16), QPointF(back, 26)}));
    if (toEnd) {
        // The 3-wide bar sits just past the tip: x 25 to 28 on the right, x 4 to 7 on the left.
        painter.drawRect(QRectF(right ? 25 : 4, 6, 3, 20));
    }
}

void DrawText(QPainter& painter, const QRectF& box, const QString& text, int pixelSize,
              const QColor& colour) {
    QFont font(QStringLiteral("Liberation Sans"));
    // A pixel size, not a point size, keeps the text the same in the icon's units whatever the
    // screen's dots per inch.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

// A letter on a filled circle of the icon's size.
void DrawBadge(QPainter& painter, const QColor& fill, const QString& letter, int pixelSize) {
    // The circle leaves a 3-unit margin on each side of the 32-unit icon.
    const QRectF circle(3, 3, 26, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    DrawText(painter, circle, letter, pixelSize, paper);
}

void DrawIcon(QPainter& painter, ViewerArtwork::IconKind kind) {
    using Kind = ViewerArtwork::IconKind;
    // Every case draws in the 32-unit square; the scaling in Icon maps that square onto both
    // pixmaps.
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case Kind::Open:
            painter.setPen(QPen(QColor(0x9a, 0x6b, 0x16), 1.5));
            painter.setBrush(QColor(0xf2, 0xc9, 0x4c));
            painter.drawRect(QRectF(3, 9, 26, 18));
            painter.drawRect(QRectF(3, 6, 10, 4));
            painter.setBrush(QColor(0xf8, 0xde, 0x7e));
            painter.drawPolygon(
                QPolygonF({QPointF(7, 14), QPointF(30, 14), QPointF(26, 27), QPointF(3, 27)}));
            break;
        case Kind::Export:
            DrawSheet(painter, QRectF(6, 3, 20, 26));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xc0, 0x1f, 0x1f));
            painter.drawRoundedRect(QRectF(2, 16, 22, 11), 2, 2);
            DrawText(painter, QRectF(2, 16, 22, 11), QStringLiteral("PDF"), 8, paper);
            break;
        case Kind::Print:
            painter.setPen(QPen(ink, 1.5));
            painter.setBrush(paper);
            painter.drawRect(QRectF(9, 3, 14, 10));
            painter.setBrush(QColor(0xb8, 0xc8, 0xdc));
            painter.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
            painter.setBrush(paper);
            painter.drawRect(QRectF(9, 20, 14, 9));
            break;
        case Kind::Close:
        case Kind::Exit:
            // Close and Exit share the cross in the lower right; only Close draws a sheet behind
            // it.
            if (kind == Kind::Close) DrawSheet(painter, QRectF(5, 3, 20, 26));
            painter.setPen(QPen(QColor(0xc0, 0x1f, 0x1f), 3.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(14, 14), QPointF(27, 27));
            painter.drawLine(QPointF(27, 14), QPointF(14, 27));
            break;
        case Kind::LayoutDefault:
            DrawSheet(painter, QRectF(3, 2, 16, 22));
            DrawSheet(painter, QRectF(11, 14, 19, 14));
            break;
        case Kind::LayoutPortrait:
            DrawSheet(painter, QRectF(7, 2, 18, 28));
            break;
        case Kind::LayoutLandscape:
            DrawSheet(painter, QRectF(2, 7, 28, 18));
            break;
        case Kind::FirstPage:
        case Kind::PriorPage:
        case Kind::NextPage:
        case Kind::LastPage:
            // The four page arrows differ only by direction, right for next and last, and by the
            // end bar, for first and last.
            DrawArrow(painter, kind == Kind::NextPage || kind == Kind::LastPage,
                      kind == Kind::FirstPage || kind == Kind::LastPage);
            break;
        case Kind::WholePage:
            DrawSheet(painter, QRectF(8, 4, 16, 24));
            painter.setPen(QPen(accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(5, 1.5, 22, 29));
            break;
        case Kind::PageWidth:
            DrawSheet(painter, QRectF(5, 6, 22, 26));
            painter.setPen(QPen(accent, 2));
            painter.drawLine(QPointF(2, 3), QPointF(30, 3));
            painter.drawLine(QPointF(2, 0), QPointF(2, 6));
            painter.drawLine(QPointF(30, 0), QPointF(30, 6));
            break;
        case Kind::RealSize:
            DrawSheet(painter, QRectF(4, 2, 24, 28));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(2, 11, 28, 11), 2, 2);
            DrawText(painter, QRectF(2, 11, 28, 11), QStringLiteral("1:1"), 9, paper);
            break;
        case Kind::About:
            DrawBadge(painter, ink, QStringLiteral("i"), 18);
            break;
        case Kind::Welcome:
            DrawBadge(painter, accent, QStringLiteral("K"), 16);
            break;
    }
}

QPixmap Blank(QSize size) {
    QPixmap pixmap(size);
    // Transparent, so the parts left unpainted let the background show through.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The maker's mark: a blue rounded square with a white K, and its name beside or under it.
void DrawMark(QPainter& painter, const QRectF& square) {
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, QColor(0x4f, 0x86, 0xc6));
    fill.setColorAt(1, ink);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The corner radius is 18% and the letter height 62% of the square, so the mark keeps its
    // shape at any size.
    painter.drawRoundedRect(square, square.width() * 0.18, square.width() * 0.18);
    DrawText(painter, square, QStringLiteral("K"), static_cast<int>(square.height() * 0.62), paper);
}

}  // namespace

QIcon ViewerArtwork::Icon(IconKind kind) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap = Blank(QSize(iconSize, iconSize) * scale);
        // With ratio 2 the 64-pixel pixmap still spans 32 logical units, so DrawIcon's coordinates
        // fit both; QIcon picks the pixmap that matches the screen's scale.
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        DrawIcon(painter, kind);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap ViewerArtwork::WelcomePicture(QSize size) {
    QPixmap pixmap(size);
    // No Blank here: the gradient fills the whole pixmap.
    QPainter painter(&pixmap);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0xdf, 0xe9, 0xf5));
    sky.setColorAt(1, QColor(0x8d, 0xb2, 0xe3));
    painter.fillRect(pixmap.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = size.width();
    // Sheet and mark are both centred across: 0.22 plus half of 0.56, and 0.35 plus half of 0.3,
    // each give 0.5 of the width.
    DrawSheet(painter, QRectF(width * 0.22, size.height() * 0.2, width * 0.56, width * 0.75));
    DrawMark(painter, QRectF(width * 0.35, size.height() * 0.66, width * 0.3, width * 0.3));
    DrawText(painter, QRectF(0, size.height() * 0.86, width, size.height() * 0.1),
             QStringLiteral("Korvalis"), 18, ink);
    return pixmap;
}

QPixmap ViewerArtwork::MakerLogo(QSize size) {
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    // The mark is square on the shorter side at the left, and the name fills the rest after a
    // 6-pixel gap. For 200 by 48: side 48, text box from x 54 and 146 wide, pixel size 21.
    const qreal side = std::min(size.width(), size.height());
    DrawMark(painter, QRectF(0, 0, side, side));
    DrawText(painter, QRectF(side + 6, 0, size.width() - side - 6, size.height()),
             QStringLiteral("Korvalis"), static_cast<int>(side * 0.45), ink);
    return pixmap;
}

QPixmap ViewerArtwork::ProductPicture(QSize size) {
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    DrawSheet(painter, QRectF((size.width() - side * 0.7) / 2, 0, side * 0.7, side));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // The circle starts at the centre and half the side down, and grows 0.45 of the side down and
    // right, over the sheet's lower right corner.
    painter.drawEllipse(QRectF(size.width() / 2.0, side * 0.5, side * 0.45, side * 0.45));
    return pixmap;
}

}  // namespace trevolan::viewer
