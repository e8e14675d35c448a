#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "report/gui/designer_document.h"
#include "report/gui/designer_sketch.h"
#include "report/template/template_model.h"

namespace trevolan::report::gui {

class DesignerDocument;

// The page as the designer shows it: each band as a strip of the page under its caption, with
// the page's margins on either side, subreport bands where their element stands, elements drawn
// through the cairo player, and a millimetre grid that positions snap to. A click selects an
// element, Shift or Ctrl with a click adds it to the selection or takes it out; dragging moves
// the selection and the handles resize it; the arrow keys move it (Shift resizes, Ctrl takes
// small steps) and Delete removes it. Ctrl with the wheel zooms. After BeginPlacing, the next
// click puts a new element there (Escape gives up).
class DesignerCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double KeyStepMm = 0.5;
    static constexpr double FineKeyStepMm = 0.1;
    static constexpr double GridMm = 1;
    static constexpr double MinimumZoom = 0.5;
    static constexpr double MaximumZoom = 4;

    explicit DesignerCanvas(DesignerDocument& document, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double PixelsPerMillimetre() const;
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // The page's width fills the given width in pixels.
    void FitWidth(int widthPixels);

    bool GridShown() const { return grid_; }
    void SetGridShown(bool shown);

    void BeginPlacing(ElementKind kind);
    void CancelPlacing();
    bool Placing() const { return placing_.has_value(); }

    // The page's edges, from the top of the first band's caption to the bottom of the last band.
    QRect PageRect() const;
    // The band's drawing area, without its caption.
    QRect BandRect(int band) const;
    QRect ElementRect(int band, int element) const;
    // The band under a point and the point in millimetres from the band's top left.
    int BandAt(const QPoint& point) const;
    PagePoint MillimetresInBand(int band, const QPoint& point) const;

signals:
    // A right click: the window shows its menu there.
    void ContextMenuWanted(const QPoint& globalPosition, int band, PagePoint atMm);
    void ZoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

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
    int BandLeft(int band) const;
    int ElementAt(int band, const QPoint& point) const;
    Grip GripAt(const QPoint& point) const;
    BoxMm Dragged(const BoxMm& start, Grip grip, double rightMm, double downMm) const;
    // The movement snapped so that the edge that moves lands on the grid.
    double Snapped(double edgeMm, double movedMm) const;
    void PaintBand(QPainter& painter, int band);
    void PaintGrid(QPainter& painter, const QRect& band);
    void ReportFailure(const std::string& message);

    DesignerDocument& document_;
    DesignerSketch sketch_;
    double zoom_ = 1;
    bool grid_ = true;
    std::optional<ElementKind> placing_;
    Grip grip_ = Grip::None;
    QPoint pressPoint_;
    // The boxes of the selection when the drag began, and the drag's gesture.
    std::vector<std::pair<ElementPlace, BoxMm>> pressBoxes_;
    BoxMm pressBox_;
    int gesture_ = 0;
    bool failureReported_ = false;
};

}  // namespace trevolan::report::gui
