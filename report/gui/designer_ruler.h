#pragma once

#include <QWidget>

namespace trevolan::report::gui {

class DesignerCanvas;
class DesignerDocument;

// A ruler in millimetres beside the designer's canvas: across the top it counts from the
// printable area's left edge, down the side from the top of each band, as the elements'
// positions do. The primary selected element's extent is marked on it.
class DesignerRuler : public QWidget {
    Q_OBJECT

public:
    static constexpr int Thickness = 22;

    DesignerRuler(Qt::Orientation orientation, DesignerDocument& document, DesignerCanvas& canvas,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Ticks from a canvas position (the ruler's zero) over a length, both in canvas pixels.
    void PaintScale(QPainter& painter, int zeroPixel, int lengthPixels);
    // A canvas position along the ruler, in the ruler's own pixels.
    int FromCanvas(int canvasPixel) const;

    Qt::Orientation orientation_;
    DesignerDocument& document_;
    DesignerCanvas& canvas_;
};

}  // namespace trevolan::report::gui
