/*
 * Hosts the report designer: a tree of bands and elements, the canvas inside a scroll area between
 * two rulers, and the property editor, side by side in a splitter, all built around one
 * DesignerDocument. Commands are created once as named actions and then looked up by object name
 * to fill the menus, the toolbar and the context menu. The views follow the document through its
 * signals: structure changes rebuild the tree, selection changes move the tree's current row and
 * the enabled actions, and modification changes update the title. A flag stops the tree's own
 * signal from selecting again while the window sets the tree's row itself. Commands that can throw
 * run through Guarded, and closing a modified template asks whether to save it.
 */
#include "report/gui/designer_window.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "platform/user_interface.h"
#include "report/gui/designer_canvas.h"
#include "report/gui/designer_properties.h"
#include "report/gui/designer_ruler.h"
#include "report/gui/gui_application.h"
#include "report/gui/window_action.h"
#include "report/gui/preview_window.h"
#include "report/output/printer_device.h"

namespace trevolan::report::gui {

namespace {

// Tree rows keep the band index under bandRole and the element index under elementRole; band rows
// store -1 as their element.
constexpr int bandRole = Qt::UserRole;
constexpr int elementRole = Qt::UserRole + 1;

QString FromUtf8(const std::string& text) {
    // The explicit size keeps the whole string, including any embedded zero bytes.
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

// The canvas and the property editor are created without a parent; setWidget on their scroll areas
// takes ownership of them.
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
    setWindowIcon(GuiApplication::WindowIcon());
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setHeaderHidden(true);
    canvas_->setObjectName(QStringLiteral("canvas"));
    scrollArea_->setObjectName(QStringLiteral("canvasArea"));
    // Ctrl with the wheel zooms also beside the page.
    scrollArea_->viewport()->installEventFilter(this);
    scrollArea_->setWidget(canvas_);
    // Not resizable, so the canvas keeps the size its zoom gives it and the area scrolls instead
    // of squeezing the page.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setBackgroundRole(QPalette::Dark);
    auto* propertiesArea = new QScrollArea(this);
    propertiesArea->setWidget(properties_);
    // The property editor is resizable, so it follows the scroll area's width and scrolls only
    // vertically when its rows run long.
    propertiesArea->setWidgetResizable(true);

    // The canvas between its rulers.
    auto* page = new QWidget(this);
    auto* pageLayout = new QGridLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // Cell (0,0) stays empty, so the horizontal ruler sits above the scroll area and the vertical
    // one to its left.
    auto* across = new DesignerRuler(Qt::Horizontal, document_, *canvas_, page);
    auto* down = new DesignerRuler(Qt::Vertical, document_, *canvas_, page);
    across->setObjectName(QStringLiteral("horizontalRuler"));
    down->setObjectName(QStringLiteral("verticalRuler"));
    pageLayout->addWidget(across, 0, 1);
    pageLayout->addWidget(down, 1, 0);
    pageLayout->addWidget(scrollArea_, 1, 1);
    // Scrolling moves the canvas without any document signal, so each ruler repaints when its
    // scroll bar moves.
    connect(scrollArea_->horizontalScrollBar(), &QScrollBar::valueChanged, across,
            qOverload<>(&QWidget::update));
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, down,
            qOverload<>(&QWidget::update));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tree_);
    splitter->addWidget(page);
    splitter->addWidget(propertiesArea);
    // Only the canvas column takes extra width when the window grows; 220, 900 and 320 pixels are
    // just the starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 900, 320});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // BuildActions must come before BuildMenus and BuildToolBar, which find actions by name;
    // BuildMenus also needs the QVBoxLayout created just above.
    BuildActions();
    BuildMenus();
    auto* toolBar = new QToolBar(this);
    BuildToolBar(*toolBar);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    connect(&document_, &DesignerDocument::StructureChanged, this, &DesignerWindow::BuildTree);
    connect(&document_, &DesignerDocument::SelectionChanged, this,
            &DesignerWindow::ShowSelectionInTree);
    connect(&document_, &DesignerDocument::SelectionChanged, this, &DesignerWindow::UpdateActions);
    connect(&document_, &DesignerDocument::ModifiedChanged, this, &DesignerWindow::UpdateTitle);
    connect(canvas_, &DesignerCanvas::ContextMenuWanted, this, &DesignerWindow::ShowContextMenu);
    connect(canvas_, &DesignerCanvas::ZoomChanged, this, [this](double zoom) {
        zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
    });
    // Only a row the user picks selects in the document; while BuildTree or ShowSelectionInTree
    // set the row, showingSelection_ is true and the change is ignored. A band row passes -1 as
    // its element.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && !showingSelection_) {
            document_.Select(item->data(0, bandRole).toInt(), item->data(0, elementRole).toInt());
        }
    });
    // The signals fire only on later changes, so the tree, title and actions are filled here once
    // for the starting state.
    BuildTree();
    UpdateTitle();
    UpdateActions();
    resize(1280, 800);
    canvas_->setFocus();
}

// Each action gets an object name through NewWindowAction, which is how Action finds it later;
// `on` connects its triggered signal to the handler.
void DesignerWindow::BuildActions() {
    auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(NewWindowAction(*this, "save", QStringLiteral("Salvar"), {QKeySequence::Save}),
       [this] { SaveTemplate(); });
    on(NewWindowAction(*this, "saveAs", QStringLiteral("Salvar como..."), {QKeySequence::SaveAs}),
       [this] { SaveTemplateAs(); });
    on(NewWindowAction(*this, "preview", QStringLiteral("Visualizar"), {QKeySequence(Qt::CTRL | Qt::Key_P)}),
       [this] { ShowPreview(); });
    on(NewWindowAction(*this, "close", QStringLiteral("Fechar")), [this] { reject(); });

    QUndoStack& steps = document_.UndoStack();
    // Undo and redo come from the document's QUndoStack, so their enabled state and text follow
    // the stack; adding them to the window makes their shortcuts work outside any menu.
    QAction* undo = steps.createUndoAction(this, QStringLiteral("Desfazer"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    addAction(undo);
    QAction* redo = steps.createRedoAction(this, QStringLiteral("Refazer"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addAction(redo);

    on(NewWindowAction(*this, "copy", QStringLiteral("Copiar"), {QKeySequence::Copy}),
       [this] { document_.CopySelected(); UpdateActions(); });
    on(NewWindowAction(*this, "paste", QStringLiteral("Colar"), {QKeySequence::Paste}),
       [this] { Guarded([this] { document_.Paste(); }); });
    on(NewWindowAction(*this, "delete", QStringLiteral("Excluir"), {QKeySequence::Delete}),
       [this] { document_.DeleteSelected(); });
    struct Alignment {
        const char* name;
        const char* text;
        AlignEdge edge;
    };
    for (Alignment entry : {Alignment{"alignLeft", "Alinhar à esquerda", AlignEdge::Left},
                            Alignment{"alignRight", "Alinhar à direita", AlignEdge::Right},
                            Alignment{"alignTop", "Alinhar pelo topo", AlignEdge::Top},
                            Alignment{"alignBottom", "Alinhar pela base", AlignEdge::Bottom}}) {
        on(NewWindowAction(*this, entry.name, QString::fromUtf8(entry.text)),
           [this, edge = entry.edge] { document_.AlignSelected(edge); });
    }
    on(NewWindowAction(*this, "sameWidth", QStringLiteral("Mesma largura")),
       [this] { document_.MatchSelectedSize(SizeMatch::Width); });
    on(NewWindowAction(*this, "sameHeight", QStringLiteral("Mesma altura")),
       [this] { document_.MatchSelectedSize(SizeMatch::Height); });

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
        QAction* action = NewWindowAction(*this, entry.name, QString::fromUtf8(entry.text));
        // The kind is stored in the action's data so the context menu can build its own insert
        // entries from these actions.
        action->setData(static_cast<int>(entry.kind));
        action->setToolTip(QString::fromUtf8(entry.text) +
                           QStringLiteral(": clique na banda onde ele deve ficar"));
        // This only starts placing mode on the canvas; the element is created by the next click in
        // a band.
        on(action, [this, kind = entry.kind] { canvas_->BeginPlacing(kind); });
    }

    // Ctrl+= is added because on many keyboards plus needs Shift.
    on(NewWindowAction(*this, "zoomIn", QStringLiteral("Ampliar"),
                 {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
       [this] { canvas_->ZoomIn(); });
    on(NewWindowAction(*this, "zoomOut", QStringLiteral("Reduzir"), {QKeySequence::ZoomOut}),
       [this] { canvas_->ZoomOut(); });
    on(NewWindowAction(*this, "zoom100", QStringLiteral("100%"), {QKeySequence(Qt::CTRL | Qt::Key_0)}),
       [this] { canvas_->SetZoom(1); });
    on(NewWindowAction(*this, "fitWidth", QStringLiteral("Largura da página"),
                 {QKeySequence(Qt::CTRL | Qt::Key_2)}),
       [this] { canvas_->FitWidth(scrollArea_->viewport()->width()); });
    QAction* grid = NewWindowAction(*this, "grid", QStringLiteral("Grade"), {QKeySequence(Qt::CTRL | Qt::Key_G)});
    grid->setCheckable(true);
    grid->setChecked(canvas_->GridShown());
    grid->setToolTip(QStringLiteral("Mostra a grade de 1 mm e alinha a ela o que é movido"));
    connect(grid, &QAction::toggled, canvas_, &DesignerCanvas::SetGridShown);
}

// Finds the first descendant action with that object name, or null when none has it, so every name
// used below must match one given in BuildActions.
QAction* DesignerWindow::Action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

void DesignerWindow::BuildMenus() {
    auto* bar = new QMenuBar(this);
    // A nullptr entry in the list becomes a separator.
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name == nullptr) {
                menu->addSeparator();
            } else {
                menu->addAction(Action(name));
            }
        }
    };
    fill(bar->addMenu(QStringLiteral("&Arquivo")),
         {"save", "saveAs", nullptr, "preview", nullptr, "close"});
    QMenu* edit = bar->addMenu(QStringLiteral("&Editar"));
    fill(edit, {"undo", "redo", nullptr, "copy", "paste", "delete", nullptr});
    fill(edit->addMenu(QStringLiteral("Alinhar")),
         {"alignLeft", "alignRight", "alignTop", "alignBottom", nullptr, "sameWidth",
          "sameHeight"});
    fill(bar->addMenu(QStringLiteral("&Inserir")),
         {"addLabel", "addDataText", "addMemo", "addSystemVariable", "addImage", "addBarCode",
          "addLine", "addRectangle"});
    fill(bar->addMenu(QStringLiteral("E&xibir")),
         {"zoomIn", "zoomOut", "zoom100", "fitWidth", nullptr, "grid"});
    // layout() is the QVBoxLayout set up in the constructor, so this cast holds only when it runs
    // after that layout exists.
    static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);
}

void DesignerWindow::BuildToolBar(QToolBar& toolBar) {
    auto addMenuButton = [this, &toolBar](const QString& text,
                                          std::initializer_list<const char*> names) {
        auto* button = new QToolButton(&toolBar);
        button->setText(text);
        // InstantPopup opens the menu on the first click instead of waiting for a press on the
        // arrow.
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        for (const char* name : names) {
            menu->addAction(Action(name));
        }
        button->setMenu(menu);
        toolBar.addWidget(button);
    };
    for (const char* name : {"save", "preview"}) {
        toolBar.addAction(Action(name));
    }
    toolBar.addSeparator();
    toolBar.addAction(Action("undo"));
    toolBar.addAction(Action("redo"));
    toolBar.addSeparator();
    addMenuButton(QStringLiteral("Inserir"),
                  {"addLabel", "addDataText", "addMemo", "addSystemVariable", "addImage",
                   "addBarCode", "addLine", "addRectangle"});
    for (const char* name : {"delete", "copy", "paste"}) {
        toolBar.addAction(Action(name));
    }
    addMenuButton(QStringLiteral("Alinhar"), {"alignLeft", "alignRight", "alignTop",
                                              "alignBottom", "sameWidth", "sameHeight"});
    toolBar.addSeparator();
    toolBar.addAction(Action("zoomOut"));
    // Shows "100%" until the canvas's first ZoomChanged; the minimum width of "0000%" keeps the
    // toolbar from jumping as the number grows.
    zoomLabel_ = new QLabel(QStringLiteral("100%"), &toolBar);
    zoomLabel_->setObjectName(QStringLiteral("zoom"));
    zoomLabel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolBar.addWidget(zoomLabel_);
    toolBar.addAction(Action("zoomIn"));
    toolBar.addAction(Action("fitWidth"));
    toolBar.addAction(Action("grid"));
    toolBar.addSeparator();
    toolBar.addAction(Action("close"));
}

// Copy and delete need at least one selected element; aligning and matching sizes need two or
// more, as they work on several elements together.
void DesignerWindow::UpdateActions() {
    bool any = !document_.Selection().empty();
    bool several = document_.Selection().size() > 1;
    for (const char* name : {"copy", "delete"}) {
        Action(name)->setEnabled(any);
    }
    Action("paste")->setEnabled(document_.CanPaste());
    for (const char* name :
         {"alignLeft", "alignRight", "alignTop", "alignBottom", "sameWidth", "sameHeight"}) {
        Action(name)->setEnabled(several);
    }
}

// The actions are shared with the menus and toolbar, so their enabled state is refreshed before
// the menu shows. The insert entries are new actions owned by this menu and disappear with it;
// they add the element straight at the clicked band and millimetre position instead of entering
// placing mode.
void DesignerWindow::ShowContextMenu(const QPoint& globalPosition, int band, PagePoint atMm) {
    UpdateActions();
    QMenu menu(this);
    menu.addAction(Action("undo"));
    menu.addAction(Action("redo"));
    menu.addSeparator();
    for (const char* name : {"copy", "paste", "delete"}) {
        menu.addAction(Action(name));
    }
    QMenu* align = menu.addMenu(QStringLiteral("Alinhar"));
    for (const char* name :
         {"alignLeft", "alignRight", "alignTop", "alignBottom", "sameWidth", "sameHeight"}) {
        align->addAction(Action(name));
    }
    // A band index below zero means the click fell outside every band, so nothing can be inserted
    // there.
    if (band >= 0) {
        // Inserted right where the menu was asked for.
        QMenu* insert = menu.addMenu(QStringLiteral("Inserir aqui"));
        for (const char* name : {"addLabel", "addDataText", "addMemo", "addSystemVariable",
                                 "addImage", "addBarCode", "addLine", "addRectangle"}) {
            QAction* tool = Action(name);
            auto kind = static_cast<ElementKind>(tool->data().toInt());
            connect(insert->addAction(tool->text()), &QAction::triggered, this,
                    [this, kind, band, atMm] {
                        Guarded([&] { document_.AddElement(kind, band, atMm); });
                    });
        }
    }
    // Blocks until the menu closes; any chosen action has already run by the time the function
    // returns.
    menu.exec(globalPosition);
}

// With Ctrl held, wheel events on the canvas viewport zoom one step in the wheel's direction and
// are always consumed, even with no vertical movement, so they never scroll; every other event
// goes on to QDialog.
bool DesignerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() > 0) {
                canvas_->ZoomIn();
            } else if (wheel->angleDelta().y() < 0) {
                canvas_->ZoomOut();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DesignerWindow::keyPressEvent(QKeyEvent* event) {
    // Escape gives up placing a new element, and never closes the designer.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key here keeps QDialog from treating Escape as a request to close.
        canvas_->CancelPlacing();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only the first show matters; the zero-delay timer runs ShowFirstContent after the window has
// been laid out and maximised, when the viewport has its final size.
void DesignerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // Once the window has its size.
        QTimer::singleShot(0, this, &DesignerWindow::ShowFirstContent);
    }
}

void DesignerWindow::ShowFirstContent() {
    // The page is fitted only when it is wider than the viewport less a 32-pixel margin; otherwise
    // the starting zoom stays.
    if (canvas_->PageRect().width() + 32 > scrollArea_->viewport()->width()) {
        canvas_->FitWidth(scrollArea_->viewport()->width());
    }
    // The page background spans the whole page and holds little: it counts only when nothing
    // else holds anything.
    const std::vector<DesignerBand>& bands = document_.Bands();
    auto holdsSomething = [&bands](int band) {
        return !bands[static_cast<std::size_t>(band)].band->elements.empty();
    };
    auto background = [&bands](int band) {
        return bands[static_cast<std::size_t>(band)].shownHeightMm > 0;
    };
    int first = -1;
    // Scanning from the last band down, a band with elements and a positive shownHeightMm is taken
    // only while nothing was found yet, and any other band with elements replaces it. With band 0
    // of that kind and band 1 holding elements, band 1 is chosen; with band 0 alone holding
    // elements, band 0 is chosen.
    for (int band = static_cast<int>(bands.size()) - 1; band >= 0; --band) {
        if (holdsSomething(band) && (!background(band) || first < 0)) {
            first = band;
        }
    }
    if (first >= 0) {
        // The band's caption at the top of the view.
        scrollArea_->verticalScrollBar()->setValue(canvas_->BandRect(first).top() - 28);
    }
}

// Adds a row for the band with one child row per element. For a subreport element, every band
// whose pointer is the subreport's detail, column header, summary or any group header or footer is
// added under it by recursion, so nested subreports nest in the tree as well.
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

// Only bands of depth zero start at the root; deeper bands are reached through their subreport
// elements in AddBandItem. The flag stays set while the tree is cleared and refilled, so the
// current-row changes that causes do not change the document's selection.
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
    // Clearing the tree dropped the current row, so the document's selection is shown again.
    ShowSelectionInTree();
}

// Finds the row whose band and element indices match the document's selection; when none matches,
// the current row is set to null. Then a selected element is scrolled into view with 20 pixels to
// spare around it.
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

// The title carries only the file name, or "(sem nome)" when there is no path yet, and ends with "
// *" while the template is modified.
void DesignerWindow::UpdateTitle() {
    QString file = document_.Path().empty() ? QStringLiteral("(sem nome)")
                                            : QFileInfo(FromUtf8(document_.Path())).fileName();
    setWindowTitle(QStringLiteral("Designer de Relatórios - ") + file +
                   (document_.Modified() ? QStringLiteral(" *") : QString()));
}

// With no path yet this becomes Save as. The result tells reject whether it may close.
bool DesignerWindow::SaveTemplate() {
    if (document_.Path().empty()) {
        return SaveTemplateAs();
    }
    bool saved = Guarded([this] { document_.Save(); });
    UpdateTitle();
    return saved;
}

bool DesignerWindow::SaveTemplateAs() {
    // With no path, "modelo.rtm" is suggested as the file name.
    std::string current = document_.Path().empty() ? std::string("modelo.rtm") : document_.Path();
    std::optional<std::string> path = CurrentUserInterface().AskSaveFileName(
        "Salvar modelo como", current, "Modelos de relatório|*.rtm");
    // A cancelled file dialog saves nothing and returns false.
    if (!path) {
        return false;
    }
    bool saved = Guarded([this, &path] { document_.SaveAs(*path); });
    UpdateTitle();
    return saved;
}

// The preview renders the template's current state and prints with a request built from its own
// settings; a failure to render is shown as an error.
void DesignerWindow::ShowPreview() {
    Guarded([this] {
        const ReportSettings& settings = document_.Template().settings;
        PreviewWindow::ShowModal(document_.RenderPreview(), PrintRequest::FromSettings(settings),
                                 settings.previewMaximized, this);
    });
}

// Runs for the close action and the window's close button, but not for Escape, which keyPressEvent
// consumes. Cancel, or Yes when the save fails, keeps the designer open; No closes it and drops
// the changes.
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

// The window lives on the stack, so it is destroyed once exec returns after the designer closes.
void DesignerWindow::ShowModal(ReportTemplate reportTemplate, std::string path,
                               const PipelineSet* pipelines,
                               std::shared_ptr<const TextMeasurer> measurer, QWidget* parent) {
    DesignerWindow window(std::move(reportTemplate), std::move(path), pipelines,
                          std::move(measurer), parent);
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

}  // namespace trevolan::report::gui
