#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QPair>

#include <memory>
#include <optional>

#include "report/document/document.h"
#include "report/front_end.h"

namespace trevolan::report::gui {

// How the page's size follows the window: the whole page in view, the page's width filling the
// view, the page at its real size, or a chosen percentage of its real size.
enum class ZoomSetting { WholePage, PageWidth, Percent100, Percentage };

// Shows a rendered document as PDF viewers do: the pages one under the other in one continuous
// scroll, white on a grey background. The current page is the one that fills most of the view;
// it follows the scroll bar, the wheel and the keys (PageDown, Space, Home, End and their
// Ctrl forms). Ctrl with the wheel, Ctrl++, Ctrl+=, Ctrl+- and Ctrl+0 zoom. Pages are drawn from
// the document's display list through the same cairo player as the PDF, at the zoom's
// resolution, and kept per page and zoom.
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
    // The next larger or smaller of the usual steps (50, 75, 100, 125, 150, 200, 300, 400 %).
    void ZoomIn();
    void ZoomOut();

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Pages outside the document go to the first or the last page.
    void GotoPage(int pageNumber);
    // A screen further down (or up); at the end of a page, to the top of the next (or previous).
    void ScrollPageDown();
    void ScrollPageUp();
    int AbsolutePageNo() const { return document_ ? pageIndex_ + 1 : 0; }
    int PageCount() const;

    // The current page as drawn now, in the viewport's device-independent pixels (empty without
    // a document); it may lie partly outside the view.
    QRect PageRect() const;

signals:
    void PageChanged(int pageNumber);
    void ZoomChanged(int percentage);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using ImageKey = QPair<int, int>;

    // Screen pixels per point of the page at the current setting.
    double PixelsPerPoint() const;
    double RealSizePixelsPerPoint() const;
    QSize PagePixelSize() const;
    // True when a whole page and its margins fit in the view's height.
    bool PageFitsInView() const;
    // The page's place in the content, before scrolling.
    QRect ContentPageRect(int pageIndex) const;
    QRect ViewPageRect(int pageIndex) const;
    // After any change of document, zoom or size: scroll ranges (keeping the place in the
    // document), repaint, ZoomChanged.
    void RefreshView();
    void UpdateScrollBars();
    // Scrolls the page's top into view and makes it the current page.
    void ShowPage(int pageIndex);
    void ScrollTo(int value);
    void FollowScroll();
    void SetCurrentPage(int pageIndex);
    void ApplyPercentage(int percentage);
    // Raises ReportError when the page cannot be drawn.
    QImage PageImage(int pageIndex);
    void ReportDrawingFailure(const std::string& message);

    std::shared_ptr<const Document> document_;
    int pageIndex_ = 0;
    ZoomSetting zoom_ = ZoomSetting::Percent100;
    int percentage_ = 100;
    int reportedPercentage_ = 100;
    QCache<ImageKey, QImage> images_;
    bool drawingFailureReported_ = false;
    // The scroll position a page was chosen at: there the chosen page stays current, even when
    // another one fills more of the view (the last pages of a short document).
    std::optional<int> chosenAt_;
    // Wheel movement short of a whole notch, for scrolling and for zooming.
    int wheelDelta_ = 0;
    int zoomWheelDelta_ = 0;
};

}  // namespace trevolan::report::gui
