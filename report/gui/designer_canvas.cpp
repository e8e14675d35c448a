#include "report/gui/designer_canvas.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/exception.h"
#include "platform/user_interface.h"
#include "report/text/cairo_handles.h"
#include "report/output/cairo_player.h"
#include "report/gui/designer_document.h"

namespace trevolan::report::gui {

namespace {

constexpr int canvasMargin = 16;
constexpr int captionHeight = 20;
constexpr int indentPerLevel = 24;
constexpr int handleSize = 6;
// Thin elements (lines) are easier to catch with a little room around them.
constexpr int catchDistance = 3;
constexpr double dragStepMm = 0.1;

double SnapToStep(double millimetres) { return std::round(millimetres / dragStepMm) * dragStepMm; }

}  // namespace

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
    Relayout();
}

double DesignerCanvas::PixelsPerMillimetre() const { return logicalDpiX() / 25.4; }

int DesignerCanvas::BandIndent(int band) const {
    return canvasMargin + document_.Bands()[static_cast<std::size_t>(band)].depth * indentPerLevel;
}

QRect DesignerCanvas::BandRect(int band) const {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    double scale = PixelsPerMillimetre();
    int width = std::max(1, static_cast<int>(std::lround(entry.widthMm * scale)));
    auto pixelHeight = [scale](const DesignerBand& shown) {
        double heightMm = std::max(shown.band->heightMm, shown.shownHeightMm);
        return std::max(1, static_cast<int>(std::lround(heightMm * scale)));
    };
    int height = pixelHeight(entry);
    int top = canvasMargin + captionHeight;
    for (int index = 0; index < band; ++index) {
        top += pixelHeight(document_.Bands()[static_cast<std::size_t>(index)]) + captionHeight;
    }
    return {BandIndent(band), top, width, height};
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

QSize DesignerCanvas::sizeHint() const {
    int width = 0;
    int height = canvasMargin;
    for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
        QRect rect = BandRect(band);
        width = std::max(width, rect.right() + 1);
        height = rect.bottom() + 1;
    }
    return {width + canvasMargin, height + canvasMargin};
}

void DesignerCanvas::Relayout() {
    resize(sizeHint());
    update();
}

int DesignerCanvas::BandAt(const QPoint& point) const {
    for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
        QRect rect = BandRect(band);
        QRect withCaption(rect.left(), rect.top() - captionHeight, rect.width(),
                          rect.height() + captionHeight);
        if (withCaption.contains(point)) {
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

void DesignerCanvas::PaintBand(QPainter& painter, int band) {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    QRect rect = BandRect(band);
    int captionWidth = std::max(rect.width(), fontMetrics().horizontalAdvance(entry.title) + 12);
    QRect caption(rect.left(), rect.top() - captionHeight, captionWidth, captionHeight);
    bool bandSelected = document_.SelectedBand() == band && document_.SelectedElement() < 0;
    painter.fillRect(caption,
                     palette().color(bandSelected ? QPalette::Highlight : QPalette::Button));
    painter.setPen(
        palette().color(bandSelected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, entry.title);

    // The band's elements drawn as the PDF draws them, at the screen's resolution.
    qreal ratio = devicePixelRatioF();
    int width = static_cast<int>(std::ceil(rect.width() * ratio));
    int height = static_cast<int>(std::ceil(rect.height() * ratio));
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CheckCairoStatus(cairo_surface_status(surface.get()), "The band cannot be drawn");
    CairoPtr cairo(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    double pixelsPerPoint = PixelsPerMillimetre() / PointsPerMillimetre * ratio;
    cairo_scale(cairo.get(), pixelsPerPoint, pixelsPerPoint);
    Page sketch;
    for (const Element& element : entry.band->elements) {
        std::vector<DisplayItem> items = sketch_.Items(element);
        std::move(items.begin(), items.end(), std::back_inserter(sketch.items));
    }
    CairoPlayer(cairo.get(), document_.Measurer()).Play(sketch);
    CheckCairoStatus(cairo_status(cairo.get()), "The band cannot be drawn");
    cairo.reset();
    cairo_surface_flush(surface.get());
    QImage image =
        QImage(cairo_image_surface_get_data(surface.get()), width, height,
               cairo_image_surface_get_stride(surface.get()), QImage::Format_ARGB32_Premultiplied)
            .convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), image);

    // Every element's outline, so that empty texts and thin lines can be found.
    painter.setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (int element = 0; element < static_cast<int>(entry.band->elements.size()); ++element) {
        painter.drawRect(ElementRect(band, element).adjusted(0, 0, -1, -1));
    }
}

void DesignerCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    try {
        for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
            QRect rect = BandRect(band);
            if (rect.adjusted(0, -captionHeight, 0, 0).intersects(event->rect())) {
                PaintBand(painter, band);
            }
        }
    } catch (const Exception& failure) {
        ReportFailure(failure.Message());
    }
    if (document_.Selected() == nullptr) {
        return;
    }
    QRect selected = ElementRect(document_.SelectedBand(), document_.SelectedElement());
    QColor highlight = palette().color(QPalette::Highlight);
    painter.setPen(QPen(highlight, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selected.adjusted(0, 0, -1, -1));
    painter.setBrush(highlight);
    int left = selected.left();
    int right = selected.right() + 1;
    int top = selected.top();
    int bottom = selected.bottom() + 1;
    for (QPoint handle :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
          QPoint((left + right) / 2, top), QPoint((left + right) / 2, bottom),
          QPoint(left, (top + bottom) / 2), QPoint(right, (top + bottom) / 2)}) {
        painter.drawRect(handle.x() - handleSize / 2, handle.y() - handleSize / 2, handleSize,
                         handleSize);
    }
}

void DesignerCanvas::ReportFailure(const std::string& message) {
    if (failureReported_) {
        return;
    }
    failureReported_ = true;
    // Not from inside the paint event: the box runs its own event loop.
    QTimer::singleShot(0, this, [message] { CurrentUserInterface().ShowError(message); });
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QPoint point = event->position().toPoint();
    grip_ = GripAt(point);
    if (grip_ == Grip::None) {
        int band = BandAt(point);
        int element = band >= 0 ? ElementAt(band, point) : -1;
        document_.Select(band, element);
        grip_ = element >= 0 ? Grip::Body : Grip::None;
    }
    if (const Element* element = document_.Selected(); element != nullptr && grip_ != Grip::None) {
        pressPoint_ = point;
        pressBox_ = element->box;
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    if (grip_ == Grip::None || !(event->buttons() & Qt::LeftButton)) {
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
    double rightMm = SnapToStep((point.x() - pressPoint_.x()) / scale);
    double downMm = SnapToStep((point.y() - pressPoint_.y()) / scale);
    document_.SetSelectedBox(Dragged(pressBox_, grip_, rightMm, downMm));
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent*) { grip_ = Grip::None; }

void DesignerCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && document_.Selected() != nullptr) {
        document_.DeleteSelected();
        return;
    }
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
    if (document_.Selected() == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        document_.ResizeSelected(right, down);
    } else {
        document_.MoveSelected(right, down);
    }
}

}  // namespace trevolan::report::gui
