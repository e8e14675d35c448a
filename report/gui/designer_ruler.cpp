/*
 * Draws a millimetre ruler strip beside the designer canvas, with ticks, numbers at every tenth
 * millimetre and a translucent mark over the selected element's extent. Every position is taken in
 * canvas pixels from the canvas's page, band and element rectangles, then mapped into the ruler's
 * own pixels through global coordinates, so scrolling and zoom move the ticks with the page. The
 * ruler keeps no state of its own: each document change, structure change, selection change or
 * zoom change just triggers a full repaint.
 */
#include "report/gui/designer_ruler.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "report/gui/designer_canvas.h"
#include "report/gui/designer_document.h"

namespace trevolan::report::gui {

DesignerRuler::DesignerRuler(Qt::Orientation orientation, DesignerDocument& document,
                             DesignerCanvas& canvas, QWidget* parent)
    : QWidget(parent), orientation_(orientation), document_(document), canvas_(canvas) {
    // Only the thickness is fixed; the other dimension is left to the layout, so a ruler stretches
    // along the canvas.
    if (orientation_ == Qt::Horizontal) {
        setFixedHeight(Thickness);
    } else {
        setFixedWidth(Thickness);
    }
    // Each of these can move the page, a band or the selected element, so each repaints the whole
    // ruler.
    connect(&document_, &DesignerDocument::Changed, this, qOverload<>(&QWidget::update));
    connect(&document_, &DesignerDocument::StructureChanged, this, qOverload<>(&QWidget::update));
    connect(&document_, &DesignerDocument::SelectionChanged, this, qOverload<>(&QWidget::update));
    connect(&canvas_, &DesignerCanvas::ZoomChanged, this, qOverload<>(&QWidget::update));
}

QSize DesignerRuler::sizeHint() const { return {Thickness, Thickness}; }

// Mapping through global coordinates absorbs both the canvas's scroll offset inside its viewport
// and the ruler's own place in the layout; a canvas scrolled 50 pixels to the right shifts every
// mark 50 ruler pixels to the left.
int DesignerRuler::FromCanvas(int canvasPixel) const {
    QPoint canvasPoint = orientation_ == Qt::Horizontal ? QPoint(canvasPixel, 0)
                                                        : QPoint(0, canvasPixel);
    QPoint here = mapFromGlobal(canvas_.mapToGlobal(canvasPoint));
    return orientation_ == Qt::Horizontal ? here.x() : here.y();
}

// Tick length follows the millimetre: multiples of ten reach Thickness - 6 (16 pixels), other
// multiples of five 7 pixels, the rest 4 pixels. Below 3 canvas pixels per millimetre the 4-pixel
// ticks are skipped, so at 2 pixels per millimetre only 0, 5, 10, ... are drawn. A length of zero
// still draws the tick at millimetre 0.
void DesignerRuler::PaintScale(QPainter& painter, int zeroPixel, int lengthPixels) {
    double scale = canvas_.PixelsPerMillimetre();
    bool everyMillimetre = scale >= 3;
    QFont small = font();
    // Two points smaller than the widget font, but never below 6 points.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    painter.setFont(small);
    for (int millimetre = 0; millimetre * scale <= lengthPixels; ++millimetre) {
        int length = millimetre % 10 == 0 ? Thickness - 6 : millimetre % 5 == 0 ? 7 : 4;
        if (length == 4 && !everyMillimetre) {
            continue;
        }
        // Each mark is rounded on its own from millimetre * scale, so rounding errors do not add
        // up along the scale.
        int at = FromCanvas(zeroPixel + static_cast<int>(std::lround(millimetre * scale)));
        if (orientation_ == Qt::Horizontal) {
            painter.drawLine(at, Thickness - length, at, Thickness - 1);
            if (millimetre % 10 == 0 && millimetre > 0) {
                // Zero carries no number; labels sit just right of their tick with a baseline 10
                // pixels down.
                painter.drawText(at + 2, 10, QString::number(millimetre));
            }
        } else {
            painter.drawLine(Thickness - length, at, Thickness - 1, at);
            if (millimetre % 10 == 0 && millimetre > 0) {
                painter.save();
                // Side labels are rotated to read upwards and end 2 pixels above their tick.
                painter.translate(10, at - 2);
                painter.rotate(-90);
                painter.drawText(0, 0, QString::number(millimetre));
                painter.restore();
            }
        }
    }
}

// Only the exposed rectangle is filled with the button colour, yet ticks are drawn over the whole
// length and clipped by the painter.
void DesignerRuler::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Button));
    double scale = canvas_.PixelsPerMillimetre();
    QColor mark = palette().color(QPalette::Highlight);
    mark.setAlpha(90);
    const Element* selected = document_.Selected();
    painter.setPen(palette().color(QPalette::ButtonText));
    if (orientation_ == Qt::Horizontal) {
        QRect page = canvas_.PageRect();
        // Across the top, zero is the page's left edge plus the left margin scaled to pixels, so
        // ticks run on through the right margin up to the page's right edge.
        int zero = page.left() +
                   static_cast<int>(std::lround(document_.Template().settings.margins.left * scale));
        if (selected != nullptr) {
            QRect element = canvas_.ElementRect(document_.SelectedBand(), document_.SelectedElement());
            int from = FromCanvas(element.left());
            // QRect::right() is left + width - 1, so mapping right() + 1 gives the mark exactly
            // the element's width.
            painter.fillRect(QRect(from, 0, FromCanvas(element.right() + 1) - from, Thickness), mark);
        }
        PaintScale(painter, zero, page.right() - zero);
    } else {
        if (selected != nullptr) {
            QRect element = canvas_.ElementRect(document_.SelectedBand(), document_.SelectedElement());
            int from = FromCanvas(element.top());
            painter.fillRect(QRect(0, from, Thickness, FromCanvas(element.bottom() + 1) - from), mark);
        }
        // Down the side each band gets its own scale starting at zero at its top edge; bands lying
        // wholly outside the exposed rectangle are skipped.
        for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
            QRect rect = canvas_.BandRect(band);
            int top = FromCanvas(rect.top());
            if (top > event->rect().bottom() || FromCanvas(rect.bottom()) < event->rect().top()) {
                continue;
            }
            PaintScale(painter, rect.top(), rect.height());
        }
    }
    // A one-pixel line along the edge that faces the canvas.
    painter.setPen(palette().color(QPalette::Mid));
    if (orientation_ == Qt::Horizontal) {
        painter.drawLine(0, Thickness - 1, width(), Thickness - 1);
    } else {
        painter.drawLine(Thickness - 1, 0, Thickness - 1, height());
    }
}

}  // namespace trevolan::report::gui
