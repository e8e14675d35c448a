/*
 * Builds the modal preview dialog around a PreviewWidget: a tool bar of named actions, an optional
 * outline tree beside the pages in a splitter, and labels that follow the widget's page and zoom.
 * The widget's PageChanged signal drives UpdatePageControls, which resyncs the page spin box, the
 * "Página n de m" label, the enabled state of the four navigation actions and the outline's
 * selection. ZoomChanged rewrites the zoom label. Until the user picks a zoom, the event filter
 * reapplies the first-view rule (whole page, or page width when the whole page is too small) on
 * every resize of the page view.
 */
#include "report/gui/preview_window.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/user_interface.h"
#include "report/gui/gui_application.h"
#include "report/gui/preview_widget.h"
#include "report/gui/print_dialog.h"
#include "report/gui/window_action.h"

namespace trevolan::report::gui {

namespace {

// Outline items keep their 1-based page number under this role; the outline's click handler and
// ShowCurrentPageInOutline read it back.
constexpr int pageRole = Qt::UserRole;

// The print dialog of this window, owned by it.
class WindowPrintDialog : public PrintDialog {
public:
    // Holds a reference, so the window must outlive the dialog; PrintDocument makes it on the
    // stack for a single print call.
    explicit WindowPrintDialog(QWidget& window) : window_(window) {}

    std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                   const PrintChoice& proposal, int pageCount) override {
        // Passing the window as parent puts the print dialog over the preview instead of over
        // whatever QApplication::activeWindow() returns.
        return PrintDialogWindow::Ask(destinations, proposal, pageCount, &window_);
    }

private:
    QWidget& window_;
};

// Uses the string's explicit size, so the conversion does not stop at an embedded null byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, a job titled "Vendas" gives "Vendas — Visualização de Impressão", while an empty
// title or the title of a default-constructed PrintRequest gives the bare caption.
QString WindowTitle(const PrintRequest& request) {
    QString title = QStringLiteral("Visualização de Impressão");
    // The engine's placeholder job name names nothing.
    if (request.jobTitle.empty() || request.jobTitle == PrintRequest().jobTitle) {
        return title;
    }
    return FromUtf8(request.jobTitle) + QStringLiteral(" — ") + title;
}

}  // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<const Document> document, PrintRequest printRequest,
                             QWidget* parent)
    : QDialog(parent),
      document_(std::move(document)),
      printRequest_(std::move(printRequest)),
      preview_(new PreviewWidget(this)) {
    setWindowTitle(WindowTitle(printRequest_));
    setWindowIcon(GuiApplication::WindowIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    preview_->setObjectName(QStringLiteral("preview"));

    auto* toolBar = new QToolBar(this);
    // BuildOutline must run before BuildToolBar, because the tool bar adds its outline-panel
    // toggle only when outline_ is already set.
    BuildOutline();
    BuildToolBar(*toolBar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    if (outline_ != nullptr) {
        splitter->addWidget(outline_);
    }
    splitter->addWidget(preview_);
    // Stretch factor 1 gives the page view all the extra width when the window grows; the outline
    // keeps its size.
    splitter->setStretchFactor(splitter->indexOf(preview_), 1);
    splitter->setSizes({220, 1000});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    // Stretch 1 gives the splitter all the height below the tool bar.
    layout->addWidget(splitter, 1);

    connect(preview_, &PreviewWidget::PageChanged, this, &PreviewWindow::UpdatePageControls);
    connect(preview_, &PreviewWidget::ZoomChanged, this,
            [this](int percentage) { zoomLabel_->setText(QStringLiteral("%1%").arg(percentage)); });
    // Runs after BuildToolBar, because it needs the finished tool bar's size hint.
    ResizeToFit(*toolBar);
    // The filter watches the page view's resizes, so the first-view rule keeps following the
    // window's size once exec shows it.
    preview_->installEventFilter(this);
    preview_->ShowDocument(document_);
    // Runs after ShowDocument, because the whole-page percentage it tests is measured against the
    // shown document's page.
    ApplyFirstView();
    // The label and page controls are filled once by hand, so they are right even if no signal has
    // fired for the starting state.
    zoomLabel_->setText(QStringLiteral("%1%").arg(preview_->ZoomPercentage()));
    UpdatePageControls();
    // Focus goes to the page view so that its keys and Ctrl+wheel work at once.
    preview_->setFocus();
}

void PreviewWindow::BuildToolBar(QToolBar& toolBar) {
    auto add = [&toolBar, this](const char* name, const QString& text,
                                const QList<QKeySequence>& shortcuts, auto handler) {
        // The action's object name is what Action() later looks up with findChild, so the names
        // used here and in UpdatePageControls must match.
        QAction* action = NewWindowAction(*this, name, text, shortcuts);
        connect(action, &QAction::triggered, this, handler);
        toolBar.addAction(action);
        return action;
    };
    // Any zoom the user chooses ends the first view's rule.
    auto zoom = [this](auto change) {
        return [this, change] {
            firstView_ = false;
            change();
        };
    };
    add("print", QStringLiteral("Imprimir"), {QKeySequence::Print}, [this] { PrintDocument(); });
    toolBar.addSeparator();
    add("wholePage", QStringLiteral("Página Inteira"), {QKeySequence(Qt::CTRL | Qt::Key_1)},
        zoom([this] { preview_->SetZoomSetting(ZoomSetting::WholePage); }));
    add("pageWidth", QStringLiteral("Largura da Página"), {QKeySequence(Qt::CTRL | Qt::Key_2)},
        zoom([this] { preview_->SetZoomSetting(ZoomSetting::PageWidth); }));
    add("zoom100", QStringLiteral("100%"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
        zoom([this] { preview_->SetZoomSetting(ZoomSetting::Percent100); }));
    add("zoomOut", QStringLiteral("Reduzir"), {QKeySequence::ZoomOut},
        zoom([this] { preview_->ZoomOut(); }));
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("zoom"));
    // Wide enough for "0000%", so the tool bar does not shift as the zoom moves between 10% and
    // 400%.
    zoomLabel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolBar.addWidget(zoomLabel_);
    // Ctrl+= is added beside the standard zoom-in keys, matching the Ctrl+= the page view itself
    // accepts.
    add("zoomIn", QStringLiteral("Ampliar"),
        {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        zoom([this] { preview_->ZoomIn(); }));
    toolBar.addSeparator();
    // The navigation actions bypass zoom(), so moving between pages leaves the first-view rule in
    // force.
    add("firstPage", QStringLiteral("Primeira"), {QKeySequence(Qt::CTRL | Qt::Key_Home)},
        [this] { preview_->FirstPage(); });
    add("priorPage", QStringLiteral("Anterior"), {QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        [this] { preview_->PriorPage(); });
    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    // With tracking off, valueChanged fires only when typing ends or an arrow is used, so typing
    // "12" does not jump to page 1 first.
    pageNumber_->setKeyboardTracking(false);
    // GotoPage clamps out-of-range numbers; UpdatePageControls blocks this signal while it writes
    // the value back.
    connect(pageNumber_, &QSpinBox::valueChanged, this,
            [this](int pageNumber) { preview_->GotoPage(pageNumber); });
    toolBar.addWidget(pageNumber_);
    add("nextPage", QStringLiteral("Próxima"), {QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        [this] { preview_->NextPage(); });
    add("lastPage", QStringLiteral("Última"), {QKeySequence(Qt::CTRL | Qt::Key_End)},
        [this] { preview_->LastPage(); });
    toolBar.addSeparator();
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageText"));
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    toolBar.addWidget(pageLabel_);
    toolBar.addSeparator();
    if (outline_ != nullptr) {
        // The handler receives the toggle's checked state; the toggle starts checked because the
        // outline starts visible.
        QAction* panel = add("outlinePanel", QStringLiteral("Índice"), {QKeySequence(Qt::Key_F7)},
                             [this](bool shown) { outline_->setVisible(shown); });
        panel->setCheckable(true);
        panel->setChecked(true);
    }
    // reject() ends the modal exec in ShowModal.
    add("close", QStringLiteral("Fechar"), {}, [this] { reject(); });
}

void PreviewWindow::BuildOutline() {
    // Without a document or an outline, outline_ stays null; the splitter, the tool bar and
    // ShowCurrentPageInOutline all test for this.
    if (document_ == nullptr || document_->Outline().empty()) {
        return;
    }
    outline_ = new QTreeWidget(this);
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->setHeaderHidden(true);
    outline_->setColumnCount(1);
    // Each entry hangs under the last entry one level up.
    std::vector<QTreeWidgetItem*> parents;
    for (const OutlineEntry& entry : document_->Outline()) {
        // Cuts the stack to the entry's level. For levels 0, 1, 2, 1: the level-0 entry becomes a
        // top-level item, and the last level-1 entry keeps only that level-0 item on the stack and
        // hangs under it.
        parents.resize(static_cast<std::size_t>(entry.level));
        QTreeWidgetItem* item =
            parents.empty() ? new QTreeWidgetItem(outline_) : new QTreeWidgetItem(parents.back());
        item->setText(0, FromUtf8(entry.title));
        // Stored as a 1-based page number, the form GotoPage and AbsolutePageNo use.
        item->setData(0, pageRole, entry.pageIndex + 1);
        parents.push_back(item);
    }
    outline_->expandAll();
    auto show = [this](QTreeWidgetItem* item) {
        preview_->GotoPage(item->data(0, pageRole).toInt());
    };
    // Both a click and keyboard activation jump to the entry's page.
    connect(outline_, &QTreeWidget::itemClicked, this, show);
    connect(outline_, &QTreeWidget::itemActivated, this, show);
}

QAction* PreviewWindow::Action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

QString PreviewWindow::PageText() const { return pageLabel_->text(); }

void PreviewWindow::UpdatePageControls() {
    // Blocks valueChanged while the spin box is resynced, so writing the value does not call
    // GotoPage again.
    QSignalBlocker blocker(pageNumber_);
    int page = preview_->AbsolutePageNo();
    int count = preview_->PageCount();
    // The range is at least 1..1, so an empty document (page 0 of 0) still has a valid range; the
    // label then reads "Página 0 de 0" and all four navigation actions are off.
    pageNumber_->setRange(1, std::max(1, count));
    pageNumber_->setValue(std::max(1, page));
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(page).arg(count));
    // For example, page 1 of 5 disables first and prior, and page 5 of 5 disables next and last.
    Action("firstPage")->setEnabled(page > 1);
    Action("priorPage")->setEnabled(page > 1);
    Action("nextPage")->setEnabled(page < count);
    Action("lastPage")->setEnabled(page < count);
    ShowCurrentPageInOutline();
}

// The last entry (in reading order) that starts on or before the current page.
void PreviewWindow::ShowCurrentPageInOutline() {
    if (outline_ == nullptr) {
        return;
    }
    QTreeWidgetItem* current = nullptr;
    // Pre-order walk: with entries on pages 1, 3, 3 and 7 and the current page 5, the last match
    // is the second entry on page 3.
    for (QTreeWidgetItemIterator item(outline_); *item != nullptr; ++item) {
        if ((*item)->data(0, pageRole).toInt() <= preview_->AbsolutePageNo()) {
            current = *item;
        }
    }
    QSignalBlocker blocker(outline_);
    // When the current page comes before every entry, current is null and the selection is
    // cleared.
    outline_->setCurrentItem(current);
    if (current != nullptr) {
        outline_->scrollToItem(current);
    }
}

void PreviewWindow::ApplyFirstView() {
    preview_->SetZoomSetting(ZoomSetting::WholePage);
    // For example, a whole page that fits at 62% falls below 80, so the view switches to the
    // page's width.
    if (preview_->ZoomPercentage() < ReadableZoomPercentage) {
        preview_->SetZoomSetting(ZoomSetting::PageWidth);
    }
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // A zoom chosen in the page view itself (Ctrl with the wheel or the keys) ends the rule too.
    if (watched == preview_ && event->type() == QEvent::Resize && firstView_ &&
        preview_->Zoom() != ZoomSetting::Percentage &&
        preview_->Zoom() != ZoomSetting::Percent100) {
        // For example, enlarging the window can bring PageWidth back to WholePage once the whole
        // page reaches the readable percentage.
        ApplyFirstView();
    }
    // The filter only watches; every event is passed on.
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::ResizeToFit(const QToolBar& toolBar) {
    // For example, a tool bar hint of 900 gives 1000×800, and a hint of 1100 gives 1124×800; both
    // are then clipped to the screen's available size.
    QSize wanted(std::max(toolBar.sizeHint().width() + 24, 1000), 800);
    // Without a primary screen, the size stays unclipped.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        wanted = wanted.boundedTo(screen->availableSize());
    }
    resize(wanted);
}

void PreviewWindow::PrintDocument() {
    WindowPrintDialog dialog(*this);
    try {
        // An exception from printing becomes an error box, and the preview stays open.
        PrinterDevice::Print(*document_, printRequest_, &dialog);
    } catch (const std::exception& failure) {
        CurrentUserInterface().ShowError(failure.what());
    }
}

void PreviewWindow::ShowModal(std::shared_ptr<const Document> document, PrintRequest printRequest,
                              bool maximized, QWidget* parent) {
    // A stack object, so the window and its children are destroyed when exec returns.
    PreviewWindow window(std::move(document), std::move(printRequest), parent);
    // Set before exec, so the window opens in this state.
    window.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    window.exec();
}

}  // namespace trevolan::report::gui
