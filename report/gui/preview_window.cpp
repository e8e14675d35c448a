#include "report/gui/preview_window.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/user_interface.h"
#include "report/gui/preview_widget.h"
#include "report/gui/print_dialog.h"

namespace trevolan::report::gui {

namespace {

constexpr int zoomStep = 10;

// The print dialog of this window, owned by it.
class WindowPrintDialog : public PrintDialog {
public:
    explicit WindowPrintDialog(QWidget& window) : window_(window) {}

    std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                   const PrintChoice& proposal) override {
        return PrintDialogWindow::Ask(destinations, proposal, &window_);
    }

private:
    QWidget& window_;
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<const Document> document, PrintRequest printRequest,
                             QWidget* parent)
    : QDialog(parent),
      document_(std::move(document)),
      printRequest_(std::move(printRequest)),
      preview_(new PreviewWidget(this)) {
    setWindowTitle(QStringLiteral("Visualização de Impressão"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    preview_->setObjectName(QStringLiteral("preview"));

    auto* toolBar = new QToolBar(this);
    BuildToolBar(*toolBar);
    BuildOutline();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    if (outline_ != nullptr) {
        splitter->addWidget(outline_);
    }
    splitter->addWidget(preview_);
    splitter->setStretchFactor(splitter->indexOf(preview_), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    connect(preview_, &PreviewWidget::PageChanged, this, &PreviewWindow::UpdatePageControls);
    connect(preview_, &PreviewWidget::ZoomChanged, this,
            [this](int percentage) { zoomLabel_->setText(QStringLiteral("%1%").arg(percentage)); });
    resize(900, 700);
    preview_->SetZoomSetting(ZoomSetting::WholePage);
    preview_->ShowDocument(document_);
    zoomLabel_->setText(QStringLiteral("%1%").arg(preview_->ZoomPercentage()));
    preview_->setFocus();
}

void PreviewWindow::BuildToolBar(QToolBar& toolBar) {
    auto add = [&toolBar, this](const char* name, const QString& text, const QKeySequence& shortcut,
                                auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        toolBar.addAction(action);
    };
    add("print", QStringLiteral("Imprimir"), QKeySequence::Print, [this] { PrintDocument(); });
    toolBar.addSeparator();
    add("wholePage", QStringLiteral("Página Inteira"), QKeySequence(),
        [this] { preview_->SetZoomSetting(ZoomSetting::WholePage); });
    add("pageWidth", QStringLiteral("Largura da Página"), QKeySequence(),
        [this] { preview_->SetZoomSetting(ZoomSetting::PageWidth); });
    add("zoom100", QStringLiteral("100%"), QKeySequence(),
        [this] { preview_->SetZoomSetting(ZoomSetting::Percent100); });
    add("zoomIn", QStringLiteral("Ampliar"), QKeySequence::ZoomIn,
        [this] { preview_->SetZoomPercentage(preview_->ZoomPercentage() + zoomStep); });
    add("zoomOut", QStringLiteral("Reduzir"), QKeySequence::ZoomOut,
        [this] { preview_->SetZoomPercentage(preview_->ZoomPercentage() - zoomStep); });
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("zoom"));
    zoomLabel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolBar.addWidget(zoomLabel_);
    toolBar.addSeparator();
    add("firstPage", QStringLiteral("Primeira Página"), QKeySequence(Qt::CTRL | Qt::Key_Home),
        [this] { preview_->FirstPage(); });
    add("priorPage", QStringLiteral("Página Anterior"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        [this] { preview_->PriorPage(); });
    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setKeyboardTracking(false);
    connect(pageNumber_, &QSpinBox::valueChanged, this,
            [this](int pageNumber) { preview_->GotoPage(pageNumber); });
    toolBar.addWidget(pageNumber_);
    add("nextPage", QStringLiteral("Próxima Página"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        [this] { preview_->NextPage(); });
    add("lastPage", QStringLiteral("Última Página"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { preview_->LastPage(); });
    toolBar.addSeparator();
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageText"));
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    toolBar.addWidget(pageLabel_);
    toolBar.addSeparator();
    add("close", QStringLiteral("Fechar"), QKeySequence(), [this] { reject(); });
}

void PreviewWindow::BuildOutline() {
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
        parents.resize(static_cast<std::size_t>(entry.level));
        QTreeWidgetItem* item =
            parents.empty() ? new QTreeWidgetItem(outline_) : new QTreeWidgetItem(parents.back());
        item->setText(0, FromUtf8(entry.title));
        item->setData(0, Qt::UserRole, entry.pageIndex + 1);
        parents.push_back(item);
    }
    outline_->expandAll();
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        preview_->GotoPage(item->data(0, Qt::UserRole).toInt());
    });
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        preview_->GotoPage(item->data(0, Qt::UserRole).toInt());
    });
}

QString PreviewWindow::PageText() const { return pageLabel_->text(); }

void PreviewWindow::UpdatePageControls() {
    QSignalBlocker blocker(pageNumber_);
    pageNumber_->setRange(1, std::max(1, preview_->PageCount()));
    pageNumber_->setValue(std::max(1, preview_->AbsolutePageNo()));
    pageLabel_->setText(QStringLiteral("Página %1 de %2")
                            .arg(preview_->AbsolutePageNo())
                            .arg(preview_->PageCount()));
}

void PreviewWindow::PrintDocument() {
    WindowPrintDialog dialog(*this);
    try {
        PrinterDevice::Print(*document_, printRequest_, &dialog);
    } catch (const std::exception& failure) {
        CurrentUserInterface().ShowError(failure.what());
    }
}

void PreviewWindow::ShowModal(std::shared_ptr<const Document> document, PrintRequest printRequest,
                              bool maximized, QWidget* parent) {
    PreviewWindow window(std::move(document), std::move(printRequest), parent);
    window.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    window.exec();
}

}  // namespace trevolan::report::gui
