#include "report/gui/preview_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/exception.h"
#include "platform/user_interface.h"
#include "report/output/raster_device.h"

namespace trevolan::report::gui {

namespace {

// Grey around the page, in device-independent pixels.
constexpr int pageMargin = 12;
constexpr int scrollStep = 24;
constexpr int wheelNotch = 120;
// Page images kept, in kilobytes.
constexpr int imageCacheKilobytes = 192 * 1024;

}  // namespace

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

void PreviewWidget::ShowDocument(std::shared_ptr<const Document> document) {
    document_ = std::move(document);
    images_.clear();
    drawingFailureReported_ = false;
    pageIndex_ = 0;
    RefreshView();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    emit PageChanged(AbsolutePageNo());
}

void PreviewWidget::Reset() { ShowDocument(nullptr); }

int PreviewWidget::PageCount() const {
    return document_ ? static_cast<int>(document_->PageCount()) : 0;
}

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

void PreviewWidget::FirstPage() { ShowPage(0); }

void PreviewWidget::PriorPage() { ShowPage(pageIndex_ - 1); }

void PreviewWidget::NextPage() { ShowPage(pageIndex_ + 1); }

void PreviewWidget::LastPage() { ShowPage(PageCount() - 1); }

void PreviewWidget::GotoPage(int pageNumber) { ShowPage(pageNumber - 1); }

void PreviewWidget::ShowPage(int pageIndex) {
    if (PageCount() == 0) {
        return;
    }
    pageIndex = std::clamp(pageIndex, 0, PageCount() - 1);
    if (pageIndex == pageIndex_) {
        return;
    }
    pageIndex_ = pageIndex;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit PageChanged(AbsolutePageNo());
}

double PreviewWidget::RealSizePixelsPerPoint() const { return logicalDpiX() / 72.0; }

double PreviewWidget::PixelsPerPoint() const {
    double real = RealSizePixelsPerPoint();
    if (zoom_ == ZoomSetting::Percent100) {
        return real;
    }
    if (zoom_ == ZoomSetting::Percentage || !document_) {
        return real * percentage_ / 100;
    }
    // Fitted settings measure the whole area inside the frame, scroll bars included, so that a
    // scroll bar coming or going never changes the fit.
    PageSize page = document_->Size();
    QSize area = contentsRect().size();
    // One pixel less, since the page's pixel size is rounded up.
    double width = area.width() - 2 * pageMargin - 1;
    double height = area.height() - 2 * pageMargin - 1;
    double fitted = std::min(width / page.width, height / page.height);
    if (zoom_ == ZoomSetting::PageWidth) {
        fitted = width / page.width;
        if (page.height * fitted + 2 * pageMargin > area.height()) {
            fitted = (width - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / page.width;
        }
    }
    return std::clamp(fitted, real * MinimumZoomPercentage / 100,
                      real * MaximumZoomPercentage / 100);
}

QSize PreviewWidget::PagePixelSize() const {
    if (!document_) {
        return {};
    }
    double scale = PixelsPerPoint();
    return {static_cast<int>(std::ceil(document_->Size().width * scale)),
            static_cast<int>(std::ceil(document_->Size().height * scale))};
}

QRect PreviewWidget::PageRect() const {
    if (PageCount() == 0) {
        return {};
    }
    QSize page = PagePixelSize();
    QSize view = viewport()->size();
    int contentWidth = page.width() + 2 * pageMargin;
    int contentHeight = page.height() + 2 * pageMargin;
    int left = contentWidth <= view.width() ? (view.width() - page.width()) / 2
                                            : pageMargin - horizontalScrollBar()->value();
    int top = contentHeight <= view.height() ? (view.height() - page.height()) / 2
                                             : pageMargin - verticalScrollBar()->value();
    return {QPoint(left, top), page};
}

void PreviewWidget::RefreshView() {
    UpdateScrollBars();
    viewport()->update();
    if (int percentage = ZoomPercentage(); percentage != reportedPercentage_) {
        reportedPercentage_ = percentage;
        emit ZoomChanged(percentage);
    }
}

void PreviewWidget::UpdateScrollBars() {
    QSize page = PagePixelSize();
    QSize view = viewport()->size();
    int contentWidth = document_ ? page.width() + 2 * pageMargin : 0;
    int contentHeight = document_ ? page.height() + 2 * pageMargin : 0;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

QImage PreviewWidget::PageImage() {
    double scale = PixelsPerPoint() * devicePixelRatioF();
    ImageKey key(pageIndex_, static_cast<int>(std::lround(scale * 1000)));
    if (QImage* cached = images_.object(key)) {
        return *cached;
    }
    CairoSurfacePtr surface =
        RasterDevice(72 * scale).RenderPage(*document_, static_cast<std::size_t>(pageIndex_));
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

void PreviewWidget::ReportDrawingFailure(const std::string& message) {
    if (drawingFailureReported_) {
        return;
    }
    drawingFailureReported_ = true;
    // Not from inside the paint event: the box runs its own event loop.
    QTimer::singleShot(0, this, [message] { CurrentUserInterface().ShowError(message); });
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), viewport()->palette().color(QPalette::Window));
    QRect page = PageRect();
    if (page.isEmpty()) {
        return;
    }
    painter.fillRect(page.translated(3, 3), viewport()->palette().color(QPalette::Shadow));
    painter.fillRect(page, Qt::white);
    try {
        painter.drawImage(page.topLeft(), PageImage());
    } catch (const Exception& failure) {
        ReportDrawingFailure(failure.Message());
    }
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RefreshView();
}

void PreviewWidget::wheelEvent(QWheelEvent* event) {
    // One scroll step per notch of the wheel; fine-grained wheels add up to notches.
    wheelDelta_ += event->angleDelta().y();
    int notches = wheelDelta_ / wheelNotch;
    wheelDelta_ %= wheelNotch;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - notches * bar->singleStep());
    event->accept();
}

void PreviewWidget::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace trevolan::report::gui
