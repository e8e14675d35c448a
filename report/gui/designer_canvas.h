#pragma once

#include <QWidget>

#include "report/gui/designer_sketch.h"
#include "report/template/template_model.h"

namespace trevolan::report::gui {

class DesignerDocument;

// The page as the designer shows it: each band as a white strip under its caption, subreport
// bands indented below the band that holds them, elements drawn through the cairo player. Elements
// are selected with the mouse, moved by dragging them and resized by their handles; the arrow
// keys move the selected element (Shift resizes it, Ctrl takes small steps) and Delete removes it.
class DesignerCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double KeyStepMm = 0.5;
    static constexpr double FineKeyStepMm = 0.1;

    explicit DesignerCanvas(DesignerDocument& document, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double PixelsPerMillimetre() const;
    // The band's drawing area, without its caption.
    QRect BandRect(int band) const;
    QRect ElementRect(int band, int element) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Which part of the selected element the mouse holds: its body or one of its handles.
    enum class Grip {
        None,
        Body,
        Left,
        Right,
        Top,
        Bottom,
        TopLeft,
        TopRight,
        BottomLeft,
        BottomRight
    };

    void Relayout();
    int BandIndent(int band) const;
    int BandAt(const QPoint& point) const;
    int ElementAt(int band, const QPoint& point) const;
    Grip GripAt(const QPoint& point) const;
    BoxMm Dragged(const BoxMm& start, Grip grip, double rightMm, double downMm) const;
    void PaintBand(QPainter& painter, int band);
    void ReportFailure(const std::string& message);

    DesignerDocument& document_;
    DesignerSketch sketch_;
    Grip grip_ = Grip::None;
    QPoint pressPoint_;
    BoxMm pressBox_;
    bool failureReported_ = false;
};

}  // namespace trevolan::report::gui
