#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QPair>

#include <memory>

#include "report/document/document.h"
#include "report/front_end.h"

namespace trevolan::report::gui {

// How the page's size follows the window: the whole page in view, the page's width filling the
// view, the page at its real size, or a chosen percentage of its real size.
enum class ZoomSetting { WholePage, PageWidth, Percent100, Percentage };

// Shows one page of a rendered document at a time, white on a grey background, with scroll bars
// when the page is larger than the view. Pages are drawn from the document's display list through
// the same cairo player as the PDF, at the zoom's resolution, and kept per page and zoom.
//
// Page numbers are 1-based; without a document the page number and count are 0. As a screen
// target, a report sent to the screen shows its pages here (Report::AttachScreenTarget).
class PreviewWidget : public QAbstractScrollArea, public ScreenTarget {
    Q_OBJECT

public:
    static constexpr int MinimumZoomPercentage = 10;
    static constexpr int MaximumZoomPercentage = 400;

    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    // Shows the first page.
    void ShowDocument(std::shared_ptr<const Document> document) override;
    // Shows nothing.
    void Reset();
    const std::shared_ptr<const Document>& CurrentDocument() const { return document_; }

    ZoomSetting Zoom() const { return zoom_; }
    // Percentage takes the current percentage.
    void SetZoomSetting(ZoomSetting setting);
    // The page's size in percent of its real size, also under the whole-page and page-width
    // settings.
    int ZoomPercentage() const;
    // Switches to the Percentage setting; values are kept within the minimum and maximum.
    void SetZoomPercentage(int percentage);

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Pages outside the document go to the first or the last page.
    void GotoPage(int pageNumber);
    int AbsolutePageNo() const { return document_ ? pageIndex_ + 1 : 0; }
    int PageCount() const;

    // The page as drawn now, in device-independent pixels (empty without a document).
    QRect PageRect() const;

signals:
    void PageChanged(int pageNumber);
    void ZoomChanged(int percentage);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using ImageKey = QPair<int, int>;

    // Screen pixels per point of the page at the current setting.
    double PixelsPerPoint() const;
    double RealSizePixelsPerPoint() const;
    QSize PagePixelSize() const;
    // After any change of document, zoom or size: scroll ranges, repaint, ZoomChanged.
    void RefreshView();
    void UpdateScrollBars();
    void ShowPage(int pageIndex);
    // Raises ReportError when the page cannot be drawn.
    QImage PageImage();
    void ReportDrawingFailure(const std::string& message);

    std::shared_ptr<const Document> document_;
    int pageIndex_ = 0;
    ZoomSetting zoom_ = ZoomSetting::Percent100;
    int percentage_ = 100;
    int reportedPercentage_ = 100;
    QCache<ImageKey, QImage> images_;
    bool drawingFailureReported_ = false;
    // Wheel movement short of a whole notch.
    int wheelDelta_ = 0;
};

}  // namespace trevolan::report::gui
