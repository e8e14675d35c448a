/*
 * Draws a report template's bands as a zoomable page and turns mouse, wheel and key input into
 * edits of the designer document. Every position is computed on demand from the document's bands
 * and the zoom: BandRect stacks the bands downward under their captions, and ElementRect, hit
 * testing and drag arithmetic build on it. A band's contents are rendered by the same cairo player
 * the output uses, and then outlines, selection and handles are drawn over them with QPainter. A
 * mouse press records the grip, the pressed boxes and a new gesture; each later move recomputes
 * boxes from those starting values and passes them to SetBoxes with that gesture, and release
 * clears the grip. The document's change signals call Relayout, which resizes the widget to its
 * size hint.
 */
#include "report/gui/designer_canvas.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <QContextMenuEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/exception.h"
#include "platform/user_interface.h"
#include "report/text/cairo_handles.h"
#include "report/output/cairo_player.h"
#include "report/gui/designer_document.h"

namespace trevolan::report::gui {

namespace {

// Pixels of background left around the page on every side; PageRect starts here.
constexpr int canvasMargin = 16;
// Height of the caption strip above each band; BandRect leaves one before every band, the first
// included.
constexpr int captionHeight = 20;
// Handles are drawn this many pixels across, but GripAt catches a point up to this distance from a
// handle's centre, so the catch square is about twice the drawn one.
constexpr int handleSize = 6;
// Thin elements (lines) are easier to catch with a little room around them.
constexpr int catchDistance = 3;
// Drag offsets are rounded to tenths of a millimetre before any grid snapping.
constexpr double dragStepMm = 0.1;
// The levels ZoomIn and ZoomOut step through. SetZoom itself accepts any value between MinimumZoom
// and MaximumZoom.
constexpr std::array<double, 8> zoomSteps{0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
// The page outside its bands, and the grid's dots.
const QColor paperColour(246, 246, 246);
const QColor gridColour(190, 196, 214);

// Example: 12.34 mm rounds to 12.3.
double SnapToStep(double millimetres) { return std::round(millimetres / dragStepMm) * dragStepMm; }

}  // namespace

// Content and structure changes resize the canvas as well as repainting it, because band heights
// and element boxes may change. Selection changes only repaint.
DesignerCanvas::DesignerCanvas(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));
    setPalette(colours);
    connect(&document_, &DesignerDocument::Changed, this, &DesignerCanvas::Relayout);
    connect(&document_, &DesignerDocument::StructureChanged, this, &DesignerCanvas::Relayout);
    connect(&document_, &DesignerDocument::SelectionChanged, this, qOverload<>(&QWidget::update));
    // Gives the widget its initial size before anything is shown.
    Relayout();
}

// At 96 logical DPI and zoom 1 this is about 3.78 pixels per millimetre.
double DesignerCanvas::PixelsPerMillimetre() const { return logicalDpiX() / 25.4 * zoom_; }

void DesignerCanvas::SetZoom(double zoom) {
    zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    // ZoomChanged is emitted only when the clamped value really changes.
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    Relayout();
    emit ZoomChanged(zoom_);
}

void DesignerCanvas::ZoomIn() {
    // The small tolerance keeps a zoom that equals a step, up to rounding, from choosing that same
    // step. Example: from 1.25 ZoomIn picks 1.5, and from 4 it finds no step and does nothing.
    auto next = std::find_if(zoomSteps.begin(), zoomSteps.end(),
                             [this](double step) { return step > zoom_ + 1e-6; });
    if (next != zoomSteps.end()) {
        SetZoom(*next);
    }
}

void DesignerCanvas::ZoomOut() {
    // Searches from the highest step down for the first one below the current zoom.
    auto next = std::find_if(zoomSteps.rbegin(), zoomSteps.rend(),
                             [this](double step) { return step < zoom_ - 1e-6; });
    if (next != zoomSteps.rend()) {
        SetZoom(*next);
    }
}

void DesignerCanvas::FitWidth(int widthPixels) {
    double pageMm = document_.Template().settings.PageWidthMm();
    // Takes off both canvas margins and divides by the page's width in pixels at zoom 1. Example:
    // a 210 mm page at 96 DPI is about 794 pixels, so a width of 826 gives a zoom of about 1.0
    // before SetZoom clamps it.
    SetZoom((widthPixels - 2 * canvasMargin) / (pageMm * logicalDpiX() / 25.4));
}

void DesignerCanvas::SetGridShown(bool shown) {
    grid_ = shown;
    update();
}

void DesignerCanvas::BeginPlacing(ElementKind kind) {
    placing_ = kind;
    // Focus is taken so that Escape reaches keyPressEvent and cancels placing.
    setCursor(Qt::CrossCursor);
    setFocus();
}

void DesignerCanvas::CancelPlacing() {
    placing_.reset();
    unsetCursor();
}

int DesignerCanvas::BandLeft(int band) const {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    // The page's left margin plus the band's own leftMm, so a nested band can start further in.
    double leftMm = document_.Template().settings.margins.left + entry.leftMm;
    return canvasMargin + static_cast<int>(std::lround(leftMm * PixelsPerMillimetre()));
}

QRect DesignerCanvas::BandRect(int band) const {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    double scale = PixelsPerMillimetre();
    int width = std::max(1, static_cast<int>(std::lround(entry.widthMm * scale)));
    // A band shows at least its declared height, more when shownHeightMm is larger, and never less
    // than one pixel.
    auto pixelHeight = [scale](const DesignerBand& shown) {
        double heightMm = std::max(shown.band->heightMm, shown.shownHeightMm);
        return std::max(1, static_cast<int>(std::lround(heightMm * scale)));
    };
    int height = pixelHeight(entry);
    int top = canvasMargin + captionHeight;
    // Each call adds up the heights and captions of all earlier bands. Nothing is cached, so a
    // zoom or band change needs no invalidation.
    for (int index = 0; index < band; ++index) {
        top += pixelHeight(document_.Bands()[static_cast<std::size_t>(index)]) + captionHeight;
    }
    return {BandLeft(band), top, width, height};
}

QRect DesignerCanvas::PageRect() const {
    int width = static_cast<int>(
        std::lround(document_.Template().settings.PageWidthMm() * PixelsPerMillimetre()));
    // With no bands the page rect has zero height.
    int bottom = canvasMargin;
    if (!document_.Bands().empty()) {
        bottom = BandRect(static_cast<int>(document_.Bands().size()) - 1).bottom() + 1;
    }
    return {canvasMargin, canvasMargin, width, bottom - canvasMargin};
}

QRect DesignerCanvas::ElementRect(int band, int element) const {
    const BoxMm& box = document_.Bands()[static_cast<std::size_t>(band)]
                           .band->elements[static_cast<std::size_t>(element)]
                           .box;
    double scale = PixelsPerMillimetre();
    QPoint origin = BandRect(band).topLeft();
    return {origin.x() + static_cast<int>(std::lround(box.left * scale)),
            origin.y() + static_cast<int>(std::lround(box.top * scale)),
            std::max(1, static_cast<int>(std::lround(box.width * scale))),
            std::max(1, static_cast<int>(std::lround(box.height * scale)))};
}

PagePoint DesignerCanvas::MillimetresInBand(int band, const QPoint& point) const {
    QRect rect = BandRect(band);
    double scale = PixelsPerMillimetre();
    // Clamped at zero, so a point left of or above the band gives its edge.
    return {std::max(0.0, (point.x() - rect.left()) / scale),
            std::max(0.0, (point.y() - rect.top()) / scale)};
}

QSize DesignerCanvas::sizeHint() const {
    QRect page = PageRect();
    int width = page.right() + 1;
    for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
        // Bands that reach past the page's right edge widen the hint.
        width = std::max(width, BandRect(band).right() + 1);
    }
    return {width + canvasMargin, page.bottom() + 1 + canvasMargin};
}

void DesignerCanvas::Relayout() {
    // Resizing to the hint lets the surrounding scroll area follow zoom and band changes.
    resize(sizeHint());
    update();
}

int DesignerCanvas::BandAt(const QPoint& point) const {
    QRect page = PageRect();
    // Gives -1 for points in the canvas margin or below the last band.
    for (int band = static_cast<int>(document_.Bands().size()) - 1; band >= 0; --band) {
        QRect rect = BandRect(band);
        // A band takes the whole width of the page, margins and caption included; a subreport's
        // band only its own width.
        bool nested = document_.Bands()[static_cast<std::size_t>(band)].depth > 0;
        // The area begins a caption's height above the band, so a click on the caption picks that
        // band.
        QRect area(nested ? rect.left() : page.left(), rect.top() - captionHeight,
                   nested ? rect.width() : page.width(), rect.height() + captionHeight);
        if (area.contains(point)) {
            return band;
        }
    }
    return -1;
}

int DesignerCanvas::ElementAt(int band, const QPoint& point) const {
    int count =
        static_cast<int>(document_.Bands()[static_cast<std::size_t>(band)].band->elements.size());
    // The topmost element wins: later elements are drawn over earlier ones.
    for (int element = count - 1; element >= 0; --element) {
        // Each element's rect is grown by catchDistance, so a point just outside a thin line still
        // hits it.
        QRect rect = ElementRect(band, element)
                         .adjusted(-catchDistance, -catchDistance, catchDistance, catchDistance);
        if (rect.contains(point)) {
            return element;
        }
    }
    return -1;
}

DesignerCanvas::Grip DesignerCanvas::GripAt(const QPoint& point) const {
    if (document_.Selected() == nullptr) {
        return Grip::None;
    }
    QRect rect = ElementRect(document_.SelectedBand(), document_.SelectedElement());
    int left = rect.left();
    // right and bottom are one past the last pixel, which matches where paintEvent centres the
    // handles.
    int right = rect.right() + 1;
    int top = rect.top();
    int bottom = rect.bottom() + 1;
    int middleX = (left + right) / 2;
    int middleY = (top + bottom) / 2;
    struct Handle {
        int x;
        int y;
        Grip grip;
    };
    // Handles are tested before the body, so a point near an edge resizes rather than moves.
    // Corners come first, which decides the grip on tiny elements where handles overlap.
    for (Handle handle :
         {Handle{left, top, Grip::TopLeft}, Handle{right, top, Grip::TopRight},
          Handle{left, bottom, Grip::BottomLeft}, Handle{right, bottom, Grip::BottomRight},
          Handle{middleX, top, Grip::Top}, Handle{middleX, bottom, Grip::Bottom},
          Handle{left, middleY, Grip::Left}, Handle{right, middleY, Grip::Right}}) {
        if (std::abs(point.x() - handle.x) <= handleSize &&
            std::abs(point.y() - handle.y) <= handleSize) {
            return handle.grip;
        }
    }
    if (rect.adjusted(-catchDistance, -catchDistance, catchDistance, catchDistance)
            .contains(point)) {
        return Grip::Body;
    }
    return Grip::None;
}

BoxMm DesignerCanvas::Dragged(const BoxMm& start, Grip grip, double rightMm, double downMm) const {
    BoxMm box = start;
    // Moving the left or top edge keeps the opposite edge in place and is capped at the starting
    // size. Example: left 10, width 5, dragged right by 8, gives left 15 and width 0.
    auto moveLeftEdge = [&box, &start](double by) {
        by = std::min(by, start.width);
        box.left = start.left + by;
        box.width = start.width - by;
    };
    auto moveTopEdge = [&box, &start](double by) {
        by = std::min(by, start.height);
        box.top = start.top + by;
        box.height = start.height - by;
    };
    switch (grip) {
        case Grip::Body:
            box.left += rightMm;
            box.top += downMm;
            break;
        case Grip::Left:
            moveLeftEdge(rightMm);
            break;
        case Grip::Right:
            box.width += rightMm;
            break;
        case Grip::Top:
            moveTopEdge(downMm);
            break;
        case Grip::Bottom:
            box.height += downMm;
            break;
        case Grip::TopLeft:
            moveLeftEdge(rightMm);
            moveTopEdge(downMm);
            break;
        case Grip::TopRight:
            box.width += rightMm;
            moveTopEdge(downMm);
            break;
        case Grip::BottomLeft:
            moveLeftEdge(rightMm);
            box.height += downMm;
            break;
        case Grip::BottomRight:
            box.width += rightMm;
            box.height += downMm;
            break;
        case Grip::None:
            break;
    }
    return box;
}

void DesignerCanvas::PaintGrid(QPainter& painter, const QRect& band) {
    double scale = PixelsPerMillimetre();
    // Every millimetre when the dots stand apart, else every fifth.
    double stepMm = GridMm * scale >= 6 ? GridMm : 5 * GridMm;
    painter.setPen(QPen(gridColour, 1));
    // Dots start at each band's top-left corner, so the grid follows the band rather than the
    // page.
    for (double y = 0; y * scale < band.height(); y += stepMm) {
        for (double x = 0; x * scale < band.width(); x += stepMm) {
            painter.drawPoint(band.left() + static_cast<int>(std::lround(x * scale)),
                              band.top() + static_cast<int>(std::lround(y * scale)));
        }
    }
}

void DesignerCanvas::PaintBand(QPainter& painter, int band) {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    QRect rect = BandRect(band);
    QRect page = PageRect();
    // Main report bands have their caption across the page; a subreport's across its column.
    int captionLeft = entry.depth == 0 ? page.left() : rect.left();
    int captionWidth = entry.depth == 0 ? page.width() : rect.width();
    // The caption widens to fit its title plus padding, even when that reaches past the band.
    captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(entry.title) + 12);
    QRect caption(captionLeft, rect.top() - captionHeight, captionWidth, captionHeight);
    // A band counts as selected only while none of its elements is the selected one.
    bool bandSelected = document_.SelectedBand() == band && document_.SelectedElement() < 0;
    painter.fillRect(caption,
                     palette().color(bandSelected ? QPalette::Highlight : QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(caption.bottomLeft(), caption.bottomRight());
    painter.setPen(
        palette().color(bandSelected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, entry.title);

    // The band's elements drawn as the PDF draws them, at the screen's resolution.
    qreal ratio = devicePixelRatioF();
    // The surface is sized in device pixels so that high-DPI screens get a sharp image;
    // setDevicePixelRatio below maps it back to the widget's logical size.
    int width = static_cast<int>(std::ceil(rect.width() * ratio));
    int height = static_cast<int>(std::ceil(rect.height() * ratio));
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CheckCairoStatus(cairo_surface_status(surface.get()), "A banda não pode ser desenhada");
    CairoPtr cairo(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    // The player works in points, and this scale takes points to device pixels at the current
    // zoom.
    double pixelsPerPoint = PixelsPerMillimetre() / PointsPerMillimetre * ratio;
    cairo_scale(cairo.get(), pixelsPerPoint, pixelsPerPoint);
    // Collects every element's display items in element order, so later elements paint over
    // earlier ones, as ElementAt assumes.
    Page sketch;
    for (const Element& element : entry.band->elements) {
        std::vector<DisplayItem> items = sketch_.Items(element);
        std::move(items.begin(), items.end(), std::back_inserter(sketch.items));
    }
    CairoPlayer(cairo.get(), document_.Measurer()).Play(sketch);
    CheckCairoStatus(cairo_status(cairo.get()), "A banda não pode ser desenhada");
    // The context is released and the surface flushed before QImage reads its memory.
    // convertToFormat returns a separate image, so nothing drawn below uses the surface that is
    // freed when the function ends.
    cairo.reset();
    cairo_surface_flush(surface.get());
    QImage image =
        QImage(cairo_image_surface_get_data(surface.get()), width, height,
               cairo_image_surface_get_stride(surface.get()), QImage::Format_ARGB32_Premultiplied)
            .convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), image);
    if (grid_) {
        PaintGrid(painter, rect);
    }

    // Every element's outline, so that empty texts and thin lines can be found.
    painter.setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (int element = 0; element < static_cast<int>(entry.band->elements.size()); ++element) {
        // A rect drawn with a one-pixel pen covers one more pixel to the right and below, so it is
        // shrunk by one.
        painter.drawRect(ElementRect(band, element).adjusted(0, 0, -1, -1));
    }
}

void DesignerCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the damaged area is cleared; the page and the bands are then painted over it.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    // The sheet behind the bands, its margins shown by dashed lines.
    QRect page = PageRect();
    painter.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
    painter.fillRect(page, paperColour);
    const MarginsMm& margins = document_.Template().settings.margins;
    double scale = PixelsPerMillimetre();
    painter.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    // The two dashed lines mark the left and right page margins at the current zoom.
    for (int x : {page.left() + static_cast<int>(std::lround(margins.left * scale)),
                  page.right() - static_cast<int>(std::lround(margins.right * scale))}) {
        painter.drawLine(x, page.top(), x, page.bottom());
    }
    // A failure stops painting the remaining bands, but the selection and handles are still drawn.
    // ReportFailure shows only the first failure.
    try {
        for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
            QRect rect = BandRect(band);
            // The band rect is widened by the page width on each side and raised by its caption,
            // so a damaged caption or page strip still repaints the band.
            if (rect.adjusted(-page.width(), -captionHeight, page.width(), 0)
                    .intersects(event->rect())) {
                PaintBand(painter, band);
            }
        }
    } catch (const Exception& failure) {
        ReportFailure(failure.Message());
    }
    QColor highlight = palette().color(QPalette::Highlight);
    // Every selected element gets an outline, while only the primary one gets handles below.
    for (ElementPlace place : document_.Selection()) {
        QRect selected = ElementRect(place.band, place.element);
        painter.setPen(QPen(highlight, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selected.adjusted(0, 0, -1, -1));
    }
    if (document_.Selected() == nullptr) {
        return;
    }
    // Handles on the primary element only: that is the one they resize.
    QRect selected = ElementRect(document_.SelectedBand(), document_.SelectedElement());
    painter.setPen(QPen(highlight, 1));
    painter.setBrush(highlight);
    int left = selected.left();
    int right = selected.right() + 1;
    int top = selected.top();
    int bottom = selected.bottom() + 1;
    for (QPoint handle :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
          QPoint((left + right) / 2, top), QPoint((left + right) / 2, bottom),
          QPoint(left, (top + bottom) / 2), QPoint(right, (top + bottom) / 2)}) {
        // Each handle is a square centred on its point, at the same spots GripAt tests.
        painter.drawRect(handle.x() - handleSize / 2, handle.y() - handleSize / 2, handleSize,
                         handleSize);
    }
}

void DesignerCanvas::ReportFailure(const std::string& message) {
    if (failureReported_) {
        return;
    }
    // The flag is set before scheduling, so repeated paint events for the same failure queue no
    // further message boxes.
    failureReported_ = true;
    // Not from inside the paint event: the box runs its own event loop.
    QTimer::singleShot(0, this, [message] { CurrentUserInterface().ShowError(message); });
}

double DesignerCanvas::Snapped(double edgeMm, double movedMm) const {
    if (!grid_) {
        return movedMm;
    }
    // Gives the move that puts the edge on the nearest grid line, measured from the edge's
    // absolute position. Example with a 1 mm grid: edge 10.3 and move 2.0 round to 12, so the move
    // becomes 1.7.
    return std::round((edgeMm + movedMm) / GridMm) * GridMm - edgeMm;
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QPoint point = event->position().toPoint();
    if (placing_) {
        int band = BandAt(point);
        if (band >= 0) {
            PagePoint at = MillimetresInBand(band, point);
            // A zero move makes Snapped round the click point itself onto the grid when the grid
            // is shown.
            at = {at.x + Snapped(at.x, 0), at.y + Snapped(at.y, 0)};
            ElementKind kind = *placing_;
            // Placing ends before AddElement, so it also ends when AddElement fails.
            CancelPlacing();
            try {
                document_.AddElement(kind, band, at);
            } catch (const Exception& failure) {
                CurrentUserInterface().ShowError(failure.Message());
            }
        }
        return;
    }
    int band = BandAt(point);
    int element = band >= 0 ? ElementAt(band, point) : -1;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        document_.ToggleSelected(band, element);
        // With Shift or Ctrl the press only toggles the element, and the cleared grip keeps the
        // following moves from dragging.
        grip_ = Grip::None;
        return;
    }
    // Handles of the current primary element are tested first, so pressing one resizes it without
    // changing the selection.
    grip_ = GripAt(point);
    if (grip_ == Grip::None) {
        // A click on an element of a selection of several keeps them all, to drag them.
        if (element < 0 || !document_.IsSelected(band, element)) {
            document_.Select(band, element);
        } else {
            document_.MakePrimary(band, element);
        }
        // A press on empty space leaves no grip, so the following moves only update the cursor.
        grip_ = element >= 0 ? Grip::Body : Grip::None;
    }
    if (const Element* selected = document_.Selected(); selected != nullptr && grip_ != Grip::None) {
        // The starting boxes are kept so each move is computed from the press rather than added
        // up, and every SetBoxes call of this drag passes the same gesture.
        pressPoint_ = point;
        pressBox_ = selected->box;
        pressBoxes_.clear();
        for (ElementPlace place : document_.Selection()) {
            pressBoxes_.emplace_back(place, document_.ElementAt(place).box);
        }
        gesture_ = document_.NewGesture();
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    // With no grip or no left button held, moving only sets the cursor to match the grip under the
    // pointer.
    if (grip_ == Grip::None || !(event->buttons() & Qt::LeftButton)) {
        if (placing_) {
            return;
        }
        switch (GripAt(point)) {
            case Grip::Left:
            case Grip::Right:
                setCursor(Qt::SizeHorCursor);
                break;
            case Grip::Top:
            case Grip::Bottom:
                setCursor(Qt::SizeVerCursor);
                break;
            case Grip::TopLeft:
            case Grip::BottomRight:
                setCursor(Qt::SizeFDiagCursor);
                break;
            case Grip::TopRight:
            case Grip::BottomLeft:
                setCursor(Qt::SizeBDiagCursor);
                break;
            case Grip::Body:
                setCursor(Qt::SizeAllCursor);
                break;
            case Grip::None:
                unsetCursor();
                break;
        }
        return;
    }
    double scale = PixelsPerMillimetre();
    // The pixel offset from the press is turned into millimetres and rounded to 0.1 mm, and then
    // snapped by the edge that actually moves. For a resize from the right, the right edge lands
    // on the grid.
    double rightMm = SnapToStep((point.x() - pressPoint_.x()) / scale);
    double downMm = SnapToStep((point.y() - pressPoint_.y()) / scale);
    // The edges that move land on the grid.
    bool leftMoves = grip_ == Grip::Body || grip_ == Grip::Left || grip_ == Grip::TopLeft ||
                     grip_ == Grip::BottomLeft;
    bool topMoves = grip_ == Grip::Body || grip_ == Grip::Top || grip_ == Grip::TopLeft ||
                    grip_ == Grip::TopRight;
    rightMm = Snapped(leftMoves ? pressBox_.left : pressBox_.left + pressBox_.width, rightMm);
    downMm = Snapped(topMoves ? pressBox_.top : pressBox_.top + pressBox_.height, downMm);
    std::vector<std::pair<ElementPlace, BoxMm>> boxes;
    // A body drag moves the whole selection by the same offset, snapped by the primary element's
    // edges; any other grip resizes only the primary element.
    if (grip_ == Grip::Body) {
        for (const auto& [place, box] : pressBoxes_) {
            boxes.emplace_back(place, Dragged(box, Grip::Body, rightMm, downMm));
        }
    } else {
        boxes.emplace_back(ElementPlace{document_.SelectedBand(), document_.SelectedElement()},
                           Dragged(pressBox_, grip_, rightMm, downMm));
    }
    document_.SetBoxes(boxes, gesture_);
}

// Clearing the grip ends the drag; the next drag starts a new gesture on its press.
void DesignerCanvas::mouseReleaseEvent(QMouseEvent*) { grip_ = Grip::None; }

void DesignerCanvas::contextMenuEvent(QContextMenuEvent* event) {
    int band = BandAt(event->pos());
    int element = band >= 0 ? ElementAt(band, event->pos()) : -1;
    // A right click on an element outside the selection selects it. One inside keeps the
    // selection, so the menu acts on all of it.
    if (element < 0 || !document_.IsSelected(band, element)) {
        document_.Select(band, element);
    }
    // Outside every band, band is -1 and the point is a default PagePoint.
    PagePoint at = band >= 0 ? MillimetresInBand(band, event->pos()) : PagePoint{};
    emit ContextMenuWanted(event->globalPos(), band, at);
}

void DesignerCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // The scroll area scrolls.
        event->ignore();
        return;
    }
    event->accept();
    // Wheel events that scroll only sideways are accepted but do not zoom.
    if (event->angleDelta().y() > 0) {
        ZoomIn();
    } else if (event->angleDelta().y() < 0) {
        ZoomOut();
    }
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event) {
    // Escape only cancels placing; otherwise it goes on to the base handling like other keys.
    if (event->key() == Qt::Key_Escape && placing_) {
        CancelPlacing();
        return;
    }
    if (event->key() == Qt::Key_Delete && document_.Selected() != nullptr) {
        document_.DeleteSelected();
        return;
    }
    // Ctrl chooses the fine step for both moving and resizing.
    double step = event->modifiers() & Qt::ControlModifier ? FineKeyStepMm : KeyStepMm;
    double right = 0;
    double down = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            right = -step;
            break;
        case Qt::Key_Right:
            right = step;
            break;
        case Qt::Key_Up:
            down = -step;
            break;
        case Qt::Key_Down:
            down = step;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Arrow keys with nothing selected go to QWidget's handling like any other key.
    if (document_.Selected() == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift with an arrow resizes the selection, and a plain arrow moves it.
    if (event->modifiers() & Qt::ShiftModifier) {
        document_.ResizeSelected(right, down);
    } else {
        document_.MoveSelected(right, down);
    }
}

}  // namespace trevolan::report::gui
