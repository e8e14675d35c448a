/*
 * Keeps the link's colour in the palette's window-text role: construction and leaving set the
 * normal colour, entering sets the hover one, and TextColor reads that same role back.
 */
#include "viewer/gui/link_label.h"

#include <QMouseEvent>

namespace trevolan::viewer {

LinkLabel::LinkLabel(const QString& text, QColor normal, QColor hover, QWidget* parent)
    : QLabel(text, parent), normal_(normal), hover_(hover) {
    // Plain text, so any markup in the caption shows as written.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetTextColor(normal_);
}

QColor LinkLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void LinkLabel::enterEvent(QEnterEvent* event) {
    SetTextColor(hover_);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    SetTextColor(normal_);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A left press dragged off the label and released outside it emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::SetTextColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

}  // namespace trevolan::viewer
