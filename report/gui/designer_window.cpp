#include "report/gui/designer_window.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <exception>
#include <optional>

#include "platform/user_interface.h"
#include "report/gui/designer_canvas.h"
#include "report/gui/designer_properties.h"
#include "report/gui/preview_window.h"
#include "report/output/printer_device.h"

namespace trevolan::report::gui {

namespace {

constexpr int bandRole = Qt::UserRole;
constexpr int elementRole = Qt::UserRole + 1;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs a designer command; a failure is shown to the user, never lost.
template <typename Command>
bool Guarded(Command command) {
    try {
        command();
        return true;
    } catch (const std::exception& failure) {
        CurrentUserInterface().ShowError(failure.what());
        return false;
    }
}

}  // namespace

DesignerWindow::DesignerWindow(ReportTemplate reportTemplate, std::string path,
                               const PipelineSet* pipelines,
                               std::shared_ptr<const TextMeasurer> measurer, QWidget* parent)
    : QDialog(parent),
      document_(std::move(reportTemplate), std::move(path), pipelines, std::move(measurer)),
      tree_(new QTreeWidget(this)),
      scrollArea_(new QScrollArea(this)),
      canvas_(new DesignerCanvas(document_)),
      properties_(new DesignerProperties(document_)) {
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setHeaderHidden(true);
    canvas_->setObjectName(QStringLiteral("canvas"));
    scrollArea_->setWidget(canvas_);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setBackgroundRole(QPalette::Dark);
    auto* propertiesArea = new QScrollArea(this);
    propertiesArea->setWidget(properties_);
    propertiesArea->setWidgetResizable(true);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tree_);
    splitter->addWidget(scrollArea_);
    splitter->addWidget(propertiesArea);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 800, 320});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(splitter, 1);

    connect(&document_, &DesignerDocument::StructureChanged, this, &DesignerWindow::BuildTree);
    connect(&document_, &DesignerDocument::SelectionChanged, this,
            &DesignerWindow::ShowSelectionInTree);
    connect(&document_, &DesignerDocument::ModifiedChanged, this, &DesignerWindow::UpdateTitle);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && !showingSelection_) {
            document_.Select(item->data(0, bandRole).toInt(), item->data(0, elementRole).toInt());
        }
    });
    BuildTree();
    UpdateTitle();
    resize(1280, 800);
    canvas_->setFocus();
}

void DesignerWindow::BuildToolBar() {
    auto* toolBar = new QToolBar(this);
    layout()->addWidget(toolBar);
    auto add = [toolBar, this](const char* name, const QString& text, const QKeySequence& shortcut,
                               auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        toolBar->addAction(action);
    };
    add("save", QStringLiteral("Salvar"), QKeySequence::Save, [this] { SaveTemplate(); });
    add("saveAs", QStringLiteral("Salvar como..."), QKeySequence::SaveAs,
        [this] { SaveTemplateAs(); });
    add("preview", QStringLiteral("Visualizar"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { ShowPreview(); });
    toolBar->addSeparator();
    struct NewElement {
        const char* name;
        const char* text;
        ElementKind kind;
    };
    for (NewElement entry :
         {NewElement{"addLabel", "Rótulo", ElementKind::Label},
          NewElement{"addDataText", "Texto de dados", ElementKind::DataText},
          NewElement{"addMemo", "Memorando", ElementKind::Memo},
          NewElement{"addSystemVariable", "Variável", ElementKind::SystemVariable},
          NewElement{"addImage", "Imagem", ElementKind::Image},
          NewElement{"addBarCode", "Código de barras", ElementKind::BarCode},
          NewElement{"addLine", "Linha", ElementKind::Line},
          NewElement{"addRectangle", "Retângulo", ElementKind::Rectangle}}) {
        add(entry.name, QString::fromUtf8(entry.text), QKeySequence(), [this, kind = entry.kind] {
            Guarded([this, kind] { document_.AddElement(kind); });
            canvas_->setFocus();
        });
    }
    add("delete", QStringLiteral("Excluir"), QKeySequence(),
        [this] { document_.DeleteSelected(); });
    toolBar->addSeparator();
    add("close", QStringLiteral("Fechar"), QKeySequence(), [this] { reject(); });
}

void DesignerWindow::AddBandItem(QTreeWidgetItem* parent, int band) {
    const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, entry.title);
    item->setData(0, bandRole, band);
    item->setData(0, elementRole, -1);
    const std::vector<Element>& elements = entry.band->elements;
    for (int index = 0; index < static_cast<int>(elements.size()); ++index) {
        const Element& element = elements[static_cast<std::size_t>(index)];
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, FromUtf8(element.name));
        child->setData(0, bandRole, band);
        child->setData(0, elementRole, index);
        if (!element.subreport) {
            continue;
        }
        // The subreport's own bands hang under its element.
        const Subreport& subreport = *element.subreport;
        for (int inner = 0; inner < static_cast<int>(document_.Bands().size()); ++inner) {
            const Band* candidate = document_.Bands()[static_cast<std::size_t>(inner)].band;
            bool belongs = candidate == &subreport.detail ||
                           (subreport.columnHeader && candidate == &*subreport.columnHeader) ||
                           (subreport.summary && candidate == &*subreport.summary);
            for (const Group& group : subreport.groups) {
                belongs = belongs || (group.header && candidate == &*group.header) ||
                          (group.footer && candidate == &*group.footer);
            }
            if (belongs) {
                AddBandItem(child, inner);
            }
        }
    }
}

void DesignerWindow::BuildTree() {
    showingSelection_ = true;
    tree_->clear();
    for (int band = 0; band < static_cast<int>(document_.Bands().size()); ++band) {
        if (document_.Bands()[static_cast<std::size_t>(band)].depth == 0) {
            AddBandItem(nullptr, band);
        }
    }
    tree_->expandAll();
    showingSelection_ = false;
    ShowSelectionInTree();
}

void DesignerWindow::ShowSelectionInTree() {
    showingSelection_ = true;
    QTreeWidgetItem* selected = nullptr;
    for (QTreeWidgetItemIterator item(tree_); *item != nullptr; ++item) {
        if ((*item)->data(0, bandRole).toInt() == document_.SelectedBand() &&
            (*item)->data(0, elementRole).toInt() == document_.SelectedElement()) {
            selected = *item;
            break;
        }
    }
    tree_->setCurrentItem(selected);
    showingSelection_ = false;
    if (document_.Selected() != nullptr) {
        QRect rect = canvas_->ElementRect(document_.SelectedBand(), document_.SelectedElement());
        scrollArea_->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 20,
                                   rect.height() / 2 + 20);
    }
}

void DesignerWindow::UpdateTitle() {
    QString file = document_.Path().empty() ? QStringLiteral("(sem nome)")
                                            : QFileInfo(FromUtf8(document_.Path())).fileName();
    setWindowTitle(QStringLiteral("Designer de Relatórios - ") + file +
                   (document_.Modified() ? QStringLiteral(" *") : QString()));
}

bool DesignerWindow::SaveTemplate() {
    if (document_.Path().empty()) {
        return SaveTemplateAs();
    }
    bool saved = Guarded([this] { document_.Save(); });
    UpdateTitle();
    return saved;
}

bool DesignerWindow::SaveTemplateAs() {
    std::string current = document_.Path().empty() ? std::string("modelo.rtm") : document_.Path();
    std::optional<std::string> path = CurrentUserInterface().AskSaveFileName(
        "Salvar modelo como", current, "Modelos de relatório|*.rtm");
    if (!path) {
        return false;
    }
    bool saved = Guarded([this, &path] { document_.SaveAs(*path); });
    UpdateTitle();
    return saved;
}

void DesignerWindow::ShowPreview() {
    Guarded([this] {
        const ReportSettings& settings = document_.Template().settings;
        PreviewWindow::ShowModal(document_.RenderPreview(), PrintRequest::FromSettings(settings),
                                 settings.previewMaximized, this);
    });
}

void DesignerWindow::reject() {
    if (document_.Modified()) {
        QMessageBox::StandardButton answer = QMessageBox::question(
            this, windowTitle(), QStringLiteral("Salvar as alterações do modelo?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !SaveTemplate())) {
            return;
        }
    }
    QDialog::reject();
}

void DesignerWindow::ShowModal(ReportTemplate reportTemplate, std::string path,
                               const PipelineSet* pipelines,
                               std::shared_ptr<const TextMeasurer> measurer, QWidget* parent) {
    DesignerWindow window(std::move(reportTemplate), std::move(path), pipelines,
                          std::move(measurer), parent);
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

}  // namespace trevolan::report::gui
