/*
 * Shows a rendered document as pages stacked top to bottom on a grey ground, in a scroll area.
 * Each visible page is drawn through a RasterDevice into an image, and images are cached by page
 * and scale. The zoom is either fixed (real size or a percentage) or fitted to the view.
 * PixelsPerPoint turns it into a scale, and from that scale come the page size, the page
 * rectangles and the scroll ranges. Any change of scale or size goes through RefreshView, which
 * keeps the place in the document and emits ZoomChanged. Scrolling makes the most visible page
 * current through FollowScroll, unless the view still stands where a page was explicitly chosen
 * (chosenAt_).
 */
#include "report/gui/preview_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/exception.h"
#include "platform/user_interface.h"
#include "report/output/raster_device.h"

namespace trevolan::report::gui {

namespace {

// Grey around and between the pages, in device-independent pixels.
constexpr int pageMargin = 12;
// Single step of both scroll bars, and the overlap kept when paging a screen at a time.
constexpr int scrollStep = 24;
// angleDelta units in one standard wheel notch.
constexpr int wheelNotch = 120;
// Page images kept, in kilobytes.
constexpr int imageCacheKilobytes = 192 * 1024;
// Ascending. ZoomIn and ZoomOut take the nearest step strictly above or below the current
// percentage, so from 110% they go to 125 and 100.
constexpr std::array<int, 8> zoomSteps{50, 75, 100, 125, 150, 200, 300, 400};

}  // namespace

// The cache cost is counted in kilobytes. paintEvent fills the ground itself with the palette's
// Dark colour, so the viewport's own background fill is turned off.
PreviewWidget::PreviewWidget(QWidget* parent)
    : QAbstractScrollArea(parent), images_(imageCacheKilobytes) {
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(scrollStep);
    verticalScrollBar()->setSingleStep(scrollStep);
}

PreviewWidget::~PreviewWidget() = default;

// The cache is cleared because its keys are only page and scale, and they would match the old
// document's images. chosenAt_ = 0 treats the top of the view as page 0 having been chosen.
// PageChanged is emitted even when the index was already 0, which SetCurrentPage alone would skip.
void PreviewWidget::ShowDocument(std::shared_ptr<const Document> document) {
    document_ = std::move(document);
    images_.clear();
    drawingFailureReported_ = false;
    chosenAt_ = 0;
    pageIndex_ = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    RefreshView();
    emit PageChanged(AbsolutePageNo());
}

void PreviewWidget::Reset() { ShowDocument(nullptr); }

int PreviewWidget::PageCount() const {
    return document_ ? static_cast<int>(document_->PageCount()) : 0;
}

// Percentage freezes the zoom in effect, for example that of a fit, so the view keeps its size.
// Fitted settings leave percentage_ alone; it serves them only while there is no document.
void PreviewWidget::SetZoomSetting(ZoomSetting setting) {
    if (setting == ZoomSetting::Percentage) {
        percentage_ = ZoomPercentage();
    } else if (setting == ZoomSetting::Percent100) {
        percentage_ = 100;
    }
    zoom_ = setting;
    RefreshView();
}

int PreviewWidget::ZoomPercentage() const {
    return static_cast<int>(std::lround(PixelsPerPoint() / RealSizePixelsPerPoint() * 100));
}

void PreviewWidget::SetZoomPercentage(int percentage) {
    zoom_ = ZoomSetting::Percentage;
    percentage_ = std::clamp(percentage, MinimumZoomPercentage, MaximumZoomPercentage);
    RefreshView();
}

// Exactly 100 selects the real-size setting rather than a 100% percentage.
void PreviewWidget::ApplyPercentage(int percentage) {
    if (percentage == 100) {
        SetZoomSetting(ZoomSetting::Percent100);
    } else {
        SetZoomPercentage(percentage);
    }
}

void PreviewWidget::ZoomIn() {
    int current = ZoomPercentage();
    auto next = std::find_if(zoomSteps.begin(), zoomSteps.end(),
                             [current](int step) { return step > current; });
    if (next != zoomSteps.end()) {
        ApplyPercentage(*next);
    }
}

void PreviewWidget::ZoomOut() {
    int current = ZoomPercentage();
    auto next = std::find_if(zoomSteps.rbegin(), zoomSteps.rend(),
                             [current](int step) { return step < current; });
    if (next != zoomSteps.rend()) {
        ApplyPercentage(*next);
    }
}

void PreviewWidget::FirstPage() { ShowPage(0); }

void PreviewWidget::PriorPage() { ShowPage(pageIndex_ - 1); }

void PreviewWidget::NextPage() { ShowPage(pageIndex_ + 1); }

void PreviewWidget::LastPage() { ShowPage(PageCount() - 1); }

void PreviewWidget::GotoPage(int pageNumber) { ShowPage(pageNumber - 1); }

// The page's top minus its margin is clamped to the bar's maximum, so late pages may stop below
// the view's top. chosenAt_ is set before scrolling so that the FollowScroll run by the scroll
// sees the chosen value and keeps this page.
void PreviewWidget::ShowPage(int pageIndex) {
    if (PageCount() == 0) {
        return;
    }
    pageIndex = std::clamp(pageIndex, 0, PageCount() - 1);
    QScrollBar* bar = verticalScrollBar();
    int value = std::clamp(ContentPageRect(pageIndex).top() - pageMargin, 0, bar->maximum());
    chosenAt_ = value;
    SetCurrentPage(pageIndex);
    ScrollTo(value);
}

void PreviewWidget::ScrollTo(int value) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(value, 0, bar->maximum()));
}

// One pixel of tolerance, as the page's pixel size is rounded up.
bool PreviewWidget::PageFitsInView() const {
    return PagePixelSize().height() + 2 * pageMargin <= viewport()->height() + 1;
}

// When the page fits, or its end is already in view, this goes to the next page's top, or to the
// very end on the last page. The next page's top is the same value ShowPage would use.
void PreviewWidget::ScrollPageDown() {
    if (PageCount() == 0) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    int viewBottom = bar->value() + viewport()->height();
    int pageEnd = ContentPageRect(pageIndex_).bottom() + 1 + pageMargin;
    if (PageFitsInView() || pageEnd <= viewBottom) {
        if (pageIndex_ + 1 < PageCount()) {
            ShowPage(pageIndex_ + 1);
        } else {
            ScrollTo(bar->maximum());
        }
        return;
    }
    // The rest of this page, a screen at a time; the next page's top never goes past the top of
    // the view, and when it would come just below it, it goes there.
    int nextPageTop = pageEnd - pageMargin;
    // A screen less one step of overlap. Example: view 600 and value 0 give 576. With the next
    // page's top at 590, 576 > 542, so it snaps to 590.
    int target = bar->value() + viewport()->height() - scrollStep;
    ScrollTo(target > nextPageTop - 2 * scrollStep ? nextPageTop : target);
}

// When the page fits, or its top is already in view, this moves to the prior page if there is one
// and pages fit. Otherwise it scrolls up a screen, stopping at the prior page's start or at 0.
void PreviewWidget::ScrollPageUp() {
    if (PageCount() == 0) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    int pageStart = ContentPageRect(pageIndex_).top() - pageMargin;
    if (PageFitsInView() || pageStart >= bar->value()) {
        if (pageIndex_ > 0 && PageFitsInView()) {
            ShowPage(pageIndex_ - 1);
            return;
        }
        int priorStart = pageIndex_ > 0 ? ContentPageRect(pageIndex_ - 1).top() - pageMargin : 0;
        ScrollTo(std::max(bar->value() - viewport()->height() + scrollStep, priorStart));
        return;
    }
    // Inside a page taller than the view, this goes up a screen but never above this page's start.
    ScrollTo(std::max(bar->value() - viewport()->height() + scrollStep, pageStart));
}

void PreviewWidget::SetCurrentPage(int pageIndex) {
    if (pageIndex == pageIndex_) {
        return;
    }
    pageIndex_ = pageIndex;
    emit PageChanged(AbsolutePageNo());
}

// The page that fills most of the view becomes the current one, unless the view is still where
// a page was chosen.
void PreviewWidget::FollowScroll() {
    if (PageCount() == 0) {
        return;
    }
    int value = verticalScrollBar()->value();
    // Once the view has moved away from the chosen value, the choice is dropped, so that later
    // scrolling is followed again.
    if (chosenAt_ && *chosenAt_ == value) {
        return;
    }
    chosenAt_.reset();
    int best = pageIndex_;
    // Starting at -1 means some page is always picked. Ties keep the earlier page, and the loop
    // stops after the first page that begins below the view.
    int bestVisible = -1;
    QRect view = viewport()->rect();
    for (int page = 0; page < PageCount(); ++page) {
        QRect shown = ViewPageRect(page).intersected(view);
        int visible = shown.isEmpty() ? 0 : shown.height();
        if (visible > bestVisible) {
            best = page;
            bestVisible = visible;
        }
        if (ViewPageRect(page).top() > view.bottom()) {
            break;
        }
    }
    SetCurrentPage(best);
}

// A point is 1/72 inch, so this is logical dpi / 72, for example 96 / 72 = 1.333.
double PreviewWidget::RealSizePixelsPerPoint() const { return logicalDpiX() / 72.0; }

double PreviewWidget::PixelsPerPoint() const {
    double real = RealSizePixelsPerPoint();
    if (zoom_ == ZoomSetting::Percent100) {
        return real;
    }
    // Without a document the fitted settings have no page size and fall back to percentage_.
    if (zoom_ == ZoomSetting::Percentage || !document_) {
        return real * percentage_ / 100;
    }
    // Fitted settings measure the whole area inside the frame, less the vertical scroll bar
    // whenever the pages scroll, so that a scroll bar coming or going never changes the fit.
    PageSize page = document_->Size();
    QSize area = contentsRect().size();
    // One pixel less, since the page's pixel size is rounded up.
    double width = area.width() - 2 * pageMargin - 1;
    double height = area.height() - 2 * pageMargin - 1;
    double barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    double fitted = 0;
    if (zoom_ == ZoomSetting::PageWidth) {
        fitted = width / page.width;
        if (PageCount() > 1 || page.height * fitted + 2 * pageMargin > area.height()) {
            fitted = (width - barWidth) / page.width;
        }
    } else {
        // Any fitted setting other than PageWidth fits the whole page, taking the smaller of the
        // width and height ratios. The result is clamped to the minimum and maximum percentages of
        // real size.
        double across = PageCount() > 1 ? width - barWidth : width;
        fitted = std::min(across / page.width, height / page.height);
    }
    return std::clamp(fitted, real * MinimumZoomPercentage / 100,
                      real * MaximumZoomPercentage / 100);
}

QSize PreviewWidget::PagePixelSize() const {
    if (!document_) {
        return {};
    }
    double scale = PixelsPerPoint();
    // Rounded up so the image covers the whole page.
    return {static_cast<int>(std::ceil(document_->Size().width * scale)),
            static_cast<int>(std::ceil(document_->Size().height * scale))};
}

QRect PreviewWidget::ContentPageRect(int pageIndex) const {
    QSize page = PagePixelSize();
    // Content coordinates: page n starts at margin + n × (height + margin).
    return {QPoint(pageMargin, pageMargin + pageIndex * (page.height() + pageMargin)), page};
}

// View coordinates. Content narrower than the view is centred across it, and a stack shorter than
// the view is centred down it. Otherwise the scroll values are subtracted. Example: a view 1000
// high and one page 700 high give a content height of 724 and a top of 138 + 12 = 150.
QRect PreviewWidget::ViewPageRect(int pageIndex) const {
    QRect page = ContentPageRect(pageIndex);
    QSize view = viewport()->size();
    int contentWidth = page.width() + 2 * pageMargin;
    int contentHeight = PageCount() * (page.height() + pageMargin) + pageMargin;
    int left = contentWidth <= view.width() ? (view.width() - page.width()) / 2
                                            : page.left() - horizontalScrollBar()->value();
    int top = contentHeight <= view.height() ? (view.height() - contentHeight) / 2 + page.top()
                                             : page.top() - verticalScrollBar()->value();
    return {QPoint(left, top), page.size()};
}

QRect PreviewWidget::PageRect() const {
    if (PageCount() == 0) {
        return {};
    }
    return ViewPageRect(pageIndex_);
}

void PreviewWidget::RefreshView() {
    // The place in the document stays: the chosen page's top, or the same share of a page.
    QScrollBar* bar = verticalScrollBar();
    bool atChosenPage = chosenAt_ && *chosenAt_ == bar->value();
    // The position as a share of the whole content height, which is maximum + pageStep. Example:
    // 500 of 2000 is 0.25, which becomes 750 once the zoom makes the content 3000.
    double pageUnits = bar->value() / static_cast<double>(std::max(1, bar->maximum() + bar->pageStep()));
    UpdateScrollBars();
    if (atChosenPage) {
        ShowPage(pageIndex_);
    } else {
        ScrollTo(static_cast<int>(std::lround(pageUnits * (bar->maximum() + bar->pageStep()))));
        FollowScroll();
    }
    viewport()->update();
    // Emitted only when the rounded percentage actually changes.
    if (int percentage = ZoomPercentage(); percentage != reportedPercentage_) {
        reportedPercentage_ = percentage;
        emit ZoomChanged(percentage);
    }
}

void PreviewWidget::UpdateScrollBars() {
    QSize page = PagePixelSize();
    QSize view = viewport()->size();
    int contentWidth = document_ ? page.width() + 2 * pageMargin : 0;
    // With no document both ranges collapse to 0.
    int contentHeight = document_ ? PageCount() * (page.height() + pageMargin) + pageMargin : 0;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

QImage PreviewWidget::PageImage(int pageIndex) {
    // The scale includes the device pixel ratio, so high-density screens get sharp images. The key
    // stores it in thousandths, and the device is given 72 × scale dots per inch.
    double scale = PixelsPerPoint() * devicePixelRatioF();
    ImageKey key(pageIndex, static_cast<int>(std::lround(scale * 1000)));
    if (QImage* cached = images_.object(key)) {
        return *cached;
    }
    CairoSurfacePtr surface =
        RasterDevice(72 * scale).RenderPage(*document_, static_cast<std::size_t>(pageIndex));
    QImage drawn(
        cairo_image_surface_get_data(surface.get()), cairo_image_surface_get_width(surface.get()),
        cairo_image_surface_get_height(surface.get()),
        cairo_image_surface_get_stride(surface.get()), QImage::Format_ARGB32_Premultiplied);
    // The paper is opaque, and the copy outlives the cairo surface.
    QImage image = drawn.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    // The cache shares the pixels; one image larger than the whole cache is simply not kept.
    images_.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes() / 1024));
    return image;
}

// One error box per document; ShowDocument clears the flag. The message is captured by value
// because the lambda runs later.
void PreviewWidget::ReportDrawingFailure(const std::string& message) {
    if (drawingFailureReported_) {
        return;
    }
    drawingFailureReported_ = true;
    // Not from inside the paint event: the box runs its own event loop.
    QTimer::singleShot(0, this, [message] { CurrentUserInterface().ShowError(message); });
}

// Only pages meeting the damaged rectangle are drawn, counting a 3 px shadow, and the loop stops
// at the first page below it. The white fill stays visible when drawing a page throws.
void PreviewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), viewport()->palette().color(QPalette::Window));
    for (int pageIndex = 0; pageIndex < PageCount(); ++pageIndex) {
        QRect page = ViewPageRect(pageIndex);
        if (page.top() > event->rect().bottom()) {
            break;
        }
        if (!page.adjusted(0, 0, 3, 3).intersects(event->rect())) {
            continue;
        }
        painter.fillRect(page.translated(3, 3), viewport()->palette().color(QPalette::Shadow));
        painter.fillRect(page, Qt::white);
        try {
            painter.drawImage(page.topLeft(), PageImage(pageIndex));
        } catch (const Exception& failure) {
            ReportDrawingFailure(failure.Message());
        }
    }
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RefreshView();
}

void PreviewWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        // Fine-grained deltas add up, one zoom step per 120 and the rest kept. Example: 240 zooms
        // in twice.
        zoomWheelDelta_ += event->angleDelta().y();
        for (; zoomWheelDelta_ >= wheelNotch; zoomWheelDelta_ -= wheelNotch) {
            ZoomIn();
        }
        for (; zoomWheelDelta_ <= -wheelNotch; zoomWheelDelta_ += wheelNotch) {
            ZoomOut();
        }
        return;
    }
    // The desktop's lines per notch; fine-grained wheels add up to notches.
    wheelDelta_ += event->angleDelta().y();
    // Division truncates toward zero and % keeps the sign, so partial deltas add up in both
    // directions. Example: 3 lines × 24 px = 72 px per notch, and upward (positive) deltas lower
    // the value.
    int notches = wheelDelta_ / wheelNotch;
    wheelDelta_ %= wheelNotch;
    QScrollBar* bar = verticalScrollBar();
    ScrollTo(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
}

void PreviewWidget::keyPressEvent(QKeyEvent* event) {
    bool control = event->modifiers() & Qt::ControlModifier;
    bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_PageDown:
            control ? NextPage() : ScrollPageDown();
            return;
        case Qt::Key_PageUp:
            control ? PriorPage() : ScrollPageUp();
            return;
        case Qt::Key_Space:
            shift ? ScrollPageUp() : ScrollPageDown();
            return;
        case Qt::Key_Home:
            FirstPage();
            return;
        case Qt::Key_End:
            LastPage();
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (control) {
                ZoomIn();
                return;
            }
            break;
        case Qt::Key_Minus:
            if (control) {
                ZoomOut();
                return;
            }
            break;
        case Qt::Key_0:
            if (control) {
                SetZoomSetting(ZoomSetting::Percent100);
                return;
            }
            break;
        default:
            break;
    }
    // Keys not handled here, such as the arrows, get the scroll area's default handling.
    QAbstractScrollArea::keyPressEvent(event);
}

// The offsets are unused: paintEvent places the pages from the scroll values, so the whole
// viewport is repainted.
void PreviewWidget::scrollContentsBy(int, int) {
    FollowScroll();
    viewport()->update();
}

}  // namespace trevolan::report::gui
