/*
 * Tests PreviewWidget, the scrolling preview of a finished Document, using the numbered A4 pages
 * from the test support. Each test shows a document, drives the widget through its public calls,
 * key clicks and wheel events, and checks the current page, the zoom percentage, the page
 * rectangle, the scroll bars and the PageChanged and ZoomChanged signals. Fitted zooms and grabbed
 * pixels depend on a real, laid out viewport, so the fixture shows the widget and waits for it
 * before each test. Settle must run after changes whose scroll bars or geometry are read next.
 */
#include "report/gui/preview_widget.h"

#include <gtest/gtest.h>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <vector>

#include "gui_test_support.h"
#include "report/output/raster_device.h"

namespace trevolan::report::gui {
namespace {

// widget_ is a member, so it is built after the QtTest base constructor has created the
// application and installed the front end.
class PreviewWidgetTest : public testing::QtTest {
protected:
    void SetUp() override {
        // The fitted zoom checks measure against this 800 by 600 window, for example the 30 pixel
        // margins and the later shrink to 400 by 300.
        widget_.resize(800, 600);
        widget_.show();
        // ASSERT in SetUp ends the test if the window is never exposed, since grabs and viewport
        // sizes would then mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
    }

    // Lets the scroll area lay out its bars, as it does between user actions.
    void Settle() { QCoreApplication::processEvents(); }

    // Converting to RGB32 lets the grab compare equal to the raster device's image, which is
    // converted the same way.
    QImage Grab() {
        return widget_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Collects the page number each PageChanged emission carried, in order.
    std::vector<int> PageSignals(const QSignalSpy& spy) {
        std::vector<int> pages;
        for (const QList<QVariant>& arguments : spy) {
            pages.push_back(arguments.at(0).toInt());
        }
        return pages;
    }

    PreviewWidget widget_;
};

TEST_F(PreviewWidgetTest, NavigatesAThreePageDocumentAndReportsPageNOfM) {
    QSignalSpy pageChanged(&widget_, &PreviewWidget::PageChanged);
    EXPECT_EQ(widget_.AbsolutePageNo(), 0);
    EXPECT_EQ(widget_.PageCount(), 0);

    // Showing a document moves from page 0 to 1 and emits 1, the first entry of the expected
    // sequence.
    widget_.ShowDocument(testing::NumberedPages(3));
    EXPECT_EQ(widget_.AbsolutePageNo(), 1);
    EXPECT_EQ(widget_.PageCount(), 3);

    struct Step {
        void (PreviewWidget::*move)();
        int expectedPage;
    };
    // Next and Prior stop at the ends without a signal: 1 to 2, Last to 3, Next stays 3, Prior to
    // 2, First to 1, Prior stays 1, giving signals 2, 3, 2, 1.
    for (Step step : {Step{&PreviewWidget::NextPage, 2}, Step{&PreviewWidget::LastPage, 3},
                      Step{&PreviewWidget::NextPage, 3}, Step{&PreviewWidget::PriorPage, 2},
                      Step{&PreviewWidget::FirstPage, 1}, Step{&PreviewWidget::PriorPage, 1}}) {
        (widget_.*step.move)();
        EXPECT_EQ(widget_.AbsolutePageNo(), step.expectedPage);
    }
    // GotoPage clamps into 1 to 3: 99 shows 3 and 0 or -4 show 1; the final -4 emits nothing,
    // since page 1 is already shown.
    for (auto [asked, shown] : {std::pair{3, 3}, {2, 2}, {99, 3}, {0, 1}, {-4, 1}}) {
        widget_.GotoPage(asked);
        EXPECT_EQ(widget_.AbsolutePageNo(), shown) << "page asked: " << asked;
    }
    // One signal per real change of page, none when the page stays.
    EXPECT_EQ(PageSignals(pageChanged), (std::vector<int>{1, 2, 3, 2, 1, 3, 2, 3, 1}));

    // Reset drops the document, reports page 0, and later navigation stays at 0.
    widget_.Reset();
    EXPECT_EQ(widget_.AbsolutePageNo(), 0);
    EXPECT_EQ(widget_.PageCount(), 0);
    EXPECT_EQ(PageSignals(pageChanged).back(), 0);
    widget_.NextPage();
    EXPECT_EQ(widget_.AbsolutePageNo(), 0);
}

TEST_F(PreviewWidgetTest, ZoomSettingsAndPercentages) {
    widget_.ShowDocument(testing::NumberedPages(3));
    // Pixels per point at 100%: at 96 dots per inch this is 1.333, and the A4 width of 595.2756
    // points becomes ceil(793.7) = 794 pixels.
    const double realSize = widget_.logicalDpiX() / 72.0;
    const int realWidth = static_cast<int>(std::ceil(595.2756 * realSize));
    QSignalSpy zoomChanged(&widget_, &PreviewWidget::ZoomChanged);

    widget_.SetZoomSetting(ZoomSetting::Percent100);
    EXPECT_EQ(widget_.ZoomPercentage(), 100);
    EXPECT_EQ(widget_.PageRect().width(), realWidth);

    widget_.SetZoomPercentage(150);
    EXPECT_EQ(widget_.Zoom(), ZoomSetting::Percentage);
    EXPECT_EQ(widget_.ZoomPercentage(), 150);
    // At 96 dots per inch, 150% gives ceil(1190.55) = 1191 pixels, wider than the 800 pixel
    // window, hence the horizontal bar.
    EXPECT_EQ(widget_.PageRect().width(), static_cast<int>(std::ceil(595.2756 * realSize * 1.5)));
    EXPECT_GT(widget_.horizontalScrollBar()->maximum(), 0);
    widget_.SetZoomPercentage(widget_.ZoomPercentage() - 10);
    EXPECT_EQ(widget_.ZoomPercentage(), 140);
    // Percentages out of range are clamped to the widget's limits rather than refused.
    widget_.SetZoomPercentage(1);
    EXPECT_EQ(widget_.ZoomPercentage(), PreviewWidget::MinimumZoomPercentage);
    widget_.SetZoomPercentage(5000);
    EXPECT_EQ(widget_.ZoomPercentage(), PreviewWidget::MaximumZoomPercentage);

    // The whole page fits in the view, as large as the view allows; the other pages lie below.
    widget_.SetZoomSetting(ZoomSetting::WholePage);
    Settle();
    QRect page = widget_.PageRect();
    QRect view = widget_.viewport()->rect();
    EXPECT_TRUE(view.contains(page)) << page.height() << " in " << view.height();
    EXPECT_GT(page.height(), view.height() - 30);
    // Three pages stacked give a scroll range of more than two page heights.
    EXPECT_GT(widget_.verticalScrollBar()->maximum(), 2 * page.height());
    EXPECT_EQ(widget_.horizontalScrollBar()->maximum(), 0);
    int wholePage = widget_.ZoomPercentage();
    // At 100% an A4 page is taller than the view, so the fitted whole page zoom lies below it.
    EXPECT_LT(wholePage, 100);

    // The page's width fills the view; its height scrolls.
    widget_.SetZoomSetting(ZoomSetting::PageWidth);
    Settle();
    page = widget_.PageRect();
    view = widget_.viewport()->rect();
    EXPECT_LE(page.width(), view.width());
    EXPECT_GT(page.width(), view.width() - 30);
    EXPECT_EQ(widget_.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(widget_.verticalScrollBar()->maximum(), 0);
    int pageWidth = widget_.ZoomPercentage();
    EXPECT_GT(pageWidth, wholePage);

    // Taking the percentage setting keeps the size the fitted setting had.
    widget_.SetZoomSetting(ZoomSetting::Percentage);
    // Switching to Percentage keeps the percentage the fitted setting had reached.
    EXPECT_EQ(widget_.ZoomPercentage(), pageWidth);

    // Fitted settings follow the window.
    widget_.SetZoomSetting(ZoomSetting::WholePage);
    widget_.resize(400, 300);
    Settle();
    EXPECT_LT(widget_.ZoomPercentage(), wholePage);

    std::vector<int> reported;
    for (const QList<QVariant>& arguments : zoomChanged) {
        reported.push_back(arguments.at(0).toInt());
    }
    // The first report being 150 shows that choosing Percent100 reported no change here.
    ASSERT_GE(reported.size(), 7u);
    EXPECT_EQ(reported[0], 150);
    EXPECT_EQ(reported.back(), widget_.ZoomPercentage());
}

// The preview draws the page through the raster device, pixel for pixel, on grey.
TEST_F(PreviewWidgetTest, DrawsThePageAsTheRasterDeviceDoesOnGrey) {
    std::shared_ptr<const Document> document = testing::NumberedPages(3);
    widget_.ShowDocument(document);
    // At 50% the widget should match a raster device run at half the screen's dots per inch.
    widget_.SetZoomPercentage(50);
    widget_.GotoPage(2);
    Settle();
    QRect page = widget_.PageRect();
    QImage shown = Grab();
    ASSERT_EQ(shown.size(), widget_.viewport()->size());

    double dotsPerInch = widget_.logicalDpiX() * 0.5;
    // RenderPage takes a zero-based index, so 1 is the page GotoPage(2) shows.
    CairoSurfacePtr surface = RasterDevice(dotsPerInch).RenderPage(*document, 1);
    // The cairo surface's pixels are wrapped and converted into an image that owns its own pixels,
    // so the comparison does not read from the surface afterwards.
    QImage expected =
        QImage(cairo_image_surface_get_data(surface.get()),
               cairo_image_surface_get_width(surface.get()),
               cairo_image_surface_get_height(surface.get()),
               cairo_image_surface_get_stride(surface.get()), QImage::Format_ARGB32_Premultiplied)
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(expected.size(), page.size());
    EXPECT_EQ(shown.copy(page), expected);

    // Some ink on the page, grey around it.
    int dark = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            dark += qGray(expected.pixel(x, y)) < 128;
        }
    }
    EXPECT_GT(dark, 100);
    QColor outside = shown.pixelColor(2, 2);
    // A colour that is not white, with equal red and blue, marks the neutral background outside
    // the page.
    EXPECT_NE(outside, QColor(Qt::white));
    EXPECT_EQ(outside.red(), outside.blue());

    widget_.Reset();
    QImage empty = Grab();
    // With no document the whole view shows the same background.
    EXPECT_EQ(empty.pixelColor(empty.width() / 2, empty.height() / 2), outside);
}

// The pages lie one under the other: the wheel and the keys move through the whole document,
// and the current page follows.
class PreviewWidgetScrollTest : public PreviewWidgetTest {
protected:
    // The event carries angleDelta (0, delta) and no pixel delta, sent straight to the viewport's
    // centre; 120 is one notch, and negative values scroll down.
    void Turn(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QPoint centre = widget_.viewport()->rect().center();
        QWheelEvent event(centre, widget_.viewport()->mapToGlobal(centre), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget_.viewport(), &event);
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&widget_, key, modifiers);
    }
};

TEST_F(PreviewWidgetScrollTest, WheelScrollsByTheDesktopsLinesAndStopsAtTheEnds) {
    widget_.ShowDocument(testing::NumberedPages(1));
    widget_.SetZoomPercentage(200);
    QScrollBar* bar = widget_.verticalScrollBar();
    // One notch scrolls the desktop's wheel lines times the bar's single step.
    const int notch = QApplication::wheelScrollLines() * bar->singleStep();
    // The range must exceed three notches, so the steps below are not clipped at the end.
    ASSERT_GT(bar->maximum(), 3 * notch);

    Turn(-120);
    EXPECT_EQ(bar->value(), notch);
    Turn(-240);
    EXPECT_EQ(bar->value(), 3 * notch);
    // Half notches add up.
    Turn(60);
    EXPECT_EQ(bar->value(), 3 * notch);
    Turn(60);
    EXPECT_EQ(bar->value(), 2 * notch);
    // A huge turn stops at the top and at the bottom instead of overshooting.
    Turn(120 * 1000);
    EXPECT_EQ(bar->value(), 0);
    Turn(-120 * 1000);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(PreviewWidgetScrollTest, PageDownAndTheWheelGoOnToTheNextPageInEveryZoom) {
    struct Case {
        ZoomSetting zoom;
        // Presses of PageDown from the top of page 1 to the top of page 2.
        int pressesToNextPage;
    };
    // A whole page fits the view, so one PageDown reaches page 2; at 100% the page is taller than
    // the view and needs two.
    for (Case tested : {Case{ZoomSetting::WholePage, 1}, Case{ZoomSetting::Percent100, 2}}) {
        SCOPED_TRACE(static_cast<int>(tested.zoom));
        // Each case shows the document anew and makes its own spy, so earlier signals are not
        // counted.
        widget_.ShowDocument(testing::NumberedPages(3));
        widget_.SetZoomSetting(tested.zoom);
        Settle();
        QSignalSpy pageChanged(&widget_, &PreviewWidget::PageChanged);
        for (int press = 1; press < tested.pressesToNextPage; ++press) {
            Press(Qt::Key_PageDown);
            EXPECT_EQ(widget_.AbsolutePageNo(), 1);
        }
        Press(Qt::Key_PageDown);
        EXPECT_EQ(widget_.AbsolutePageNo(), 2);
        // The next page's top is at the top of the view.
        EXPECT_LT(std::abs(widget_.PageRect().top() - 12), 2) << widget_.PageRect().top();
        EXPECT_EQ(PageSignals(pageChanged), (std::vector<int>{2}));
        // Space pages down like PageDown; four presses reach the end of page 3 and the bottom of
        // the bar.
        Press(Qt::Key_Space);
        Press(Qt::Key_Space);
        Press(Qt::Key_Space);
        Press(Qt::Key_Space);
        EXPECT_EQ(widget_.AbsolutePageNo(), 3);
        EXPECT_EQ(widget_.verticalScrollBar()->value(), widget_.verticalScrollBar()->maximum());
        Press(Qt::Key_Home);
        EXPECT_EQ(widget_.AbsolutePageNo(), 1);
        EXPECT_EQ(widget_.verticalScrollBar()->value(), 0);
        Press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(widget_.AbsolutePageNo(), 3);
        Press(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(widget_.AbsolutePageNo(), 1);
        Press(Qt::Key_End);
        EXPECT_EQ(widget_.AbsolutePageNo(), 3);
        Press(Qt::Key_PageUp);
        EXPECT_LT(widget_.AbsolutePageNo(), 3);

        // The wheel turned at the end of page 1 brings page 2.
        Press(Qt::Key_Home);
        // The loop is bounded at 100 turns so a broken widget cannot hang the test; more than one
        // turn shows a notch does not jump a whole page.
        int turns = 0;
        while (widget_.AbsolutePageNo() == 1 && turns < 100) {
            Turn(-120);
            ++turns;
        }
        EXPECT_EQ(widget_.AbsolutePageNo(), 2);
        EXPECT_GT(turns, 1);
    }
}

TEST_F(PreviewWidgetScrollTest, ControlKeysAndTheControlWheelZoomByTheUsualSteps) {
    widget_.ShowDocument(testing::NumberedPages(2));
    widget_.SetZoomSetting(ZoomSetting::WholePage);
    // Ctrl+0 chooses the 100% setting; Ctrl with = or + steps to 125 and then 150, and two Ctrl+-
    // steps return to 100.
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(widget_.Zoom(), ZoomSetting::Percent100);
    EXPECT_EQ(widget_.ZoomPercentage(), 100);
    Press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(widget_.ZoomPercentage(), 125);
    Press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(widget_.ZoomPercentage(), 150);
    Press(Qt::Key_Minus, Qt::ControlModifier);
    Press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(widget_.ZoomPercentage(), 100);
    Turn(120, Qt::ControlModifier);
    EXPECT_EQ(widget_.ZoomPercentage(), 125);
    // A turn of -240 is two steps down, 125 to 100 to 75.
    Turn(-240, Qt::ControlModifier);
    EXPECT_EQ(widget_.ZoomPercentage(), 75);
    // The wheel with Ctrl zooms and never scrolls.
    EXPECT_EQ(widget_.AbsolutePageNo(), 1);
    // Ten ZoomIn calls are enough to reach the maximum from 75, and ten ZoomOut calls from the
    // maximum are expected to end at 50.
    for (int step = 0; step < 10; ++step) {
        widget_.ZoomIn();
    }
    EXPECT_EQ(widget_.ZoomPercentage(), PreviewWidget::MaximumZoomPercentage);
    for (int step = 0; step < 10; ++step) {
        widget_.ZoomOut();
    }
    EXPECT_EQ(widget_.ZoomPercentage(), 50);
    // A page chosen stays in view through a change of zoom.
    widget_.GotoPage(2);
    widget_.ZoomIn();
    EXPECT_EQ(widget_.AbsolutePageNo(), 2);
    EXPECT_TRUE(widget_.PageRect().intersects(widget_.viewport()->rect()));
}

}  // namespace
}  // namespace trevolan::report::gui
