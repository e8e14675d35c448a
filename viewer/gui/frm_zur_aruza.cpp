/*
 * Main viewer window: a preview widget fills the centre, with a ribbon above it and a status bar
 * of layout, model and page panels below. Actions are created once by object name and then looked
 * up through Action, so the shortcuts, the ribbon, the application menu and the enabling code all
 * share the same QAction objects. OpenNfe closes any current document, asks TDmActions to load the
 * file, refills the model list, resets the layout and model to their defaults and syncs the page
 * spin and panels. The open_ flag gates every command that needs a document. User handlers run
 * through RunGuarded. The welcome flag and the unmaximised size are read on the first show and
 * written on close.
 */
#include "viewer/gui/frm_zur_aruza.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/exception.h"
#include "report/gui/preview_widget.h"
#include "viewer/dm_actions.h"
#include "viewer/gui/action_guard.h"
#include "viewer/gui/frm_sobre.h"
#include "viewer/gui/nfe_open_dialog.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/gui/ribbon_group.h"
#include "viewer/gui/window_size_settings.h"

namespace trevolan::viewer {

using report::gui::PreviewWidget;
using report::gui::ZoomSetting;
using Icon = ViewerArtwork::IconKind;

const QString TFrmZurAruza::Caption = QStringLiteral("Ruvadidaru de Danfe");
const QString TFrmZurAruza::DefaultDocumentName = QStringLiteral("Korvalis");

namespace {

// This is the caption the model box shows for the normal model; in modelVariant_ the normal model
// is stored as an empty string.
const QString normalModel = QStringLiteral("Normal");
const QString defaultLayout = QStringLiteral("Padrao");
// Where the three layout actions sit in the radio group.
constexpr int defaultPosition = 0;
constexpr int portraitPosition = 1;
constexpr int landscapePosition = 2;

std::string ToPath(const QString& path) { return path.toStdString(); }

// A "&" in a file name would mark a keyboard shortcut in a menu.
QString MenuText(const QString& text) {
    // For example, "A&B.xml" becomes "A&&B.xml", which the menu displays as "A&B.xml".
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Below the ribbon and the status bar, room for at least a strip of the page.
constexpr int minimumPreviewHeight = 160;
// The least size the window gets when it is not maximised, unless the user makes it smaller.
constexpr QSize smallestRestoredSize(800, 560);

// The first of the dropped files when it is a local XML file; empty otherwise.
QString DroppedNfe(const QMimeData* data) {
    // Only the first URL is looked at: dropping several files opens at most the first one.
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
    const QUrl first = data->urls().constFirst();
    if (!first.isLocalFile()) return {};
    const QString path = first.toLocalFile();
    // The check is case-insensitive on the ending, so "/tmp/NOTA.XML" passes and "nota.xml.bak"
    // does not.
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

TFrmZurAruza::TFrmZurAruza(TDmActions& dmActions, const std::string& userFolder,
                           UrlOpener& urlOpener, QWidget* parent)
    : QMainWindow(parent),
      dm_(dmActions),
      urlOpener_(urlOpener),
      recent_(userFolder),
      settings_(userFolder) {
    setObjectName(QStringLiteral("FrmZurAruza"));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    QPalette background = client->palette();
    background.setColor(QPalette::Window, QColor(175, 196, 223));
    client->setPalette(background);
    client->setAutoFillBackground(true);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    ppDanfeViewer_ = new PreviewWidget(client);
    ppDanfeViewer_->setObjectName(QStringLiteral("ppDanfeViewer"));
    clientLayout->addWidget(ppDanfeViewer_);
    setCentralWidget(client);
    // The data module gets the preview to draw into; the destructor takes it back, so TDmActions
    // keeps no pointer to a widget destroyed with the window.
    dm_.SetPreview(ppDanfeViewer_);

    // BuildActions must come first, because the shortcut, ribbon and enabling code find the
    // actions by name. SetUpRestoredSize comes after the ribbon and status bar because it measures
    // their size hints.
    BuildActions();
    AssignShortcuts();
    BuildRibbon();
    BuildStatusBar();
    SetUpRestoredSize();
    setAcceptDrops(true);
    // Scrolling changes the page too; without a file the page panel stays empty.
    connect(ppDanfeViewer_, &PreviewWidget::PageChanged, this, [this] {
        // The page spin and panel then follow scrolling as well as the navigation buttons.
        if (open_) PageSync();
    });
    connect(ppDanfeViewer_, &PreviewWidget::ZoomChanged, this, [this](int percentage) {
        // The editable text shows any percentage, for example 137 as "137%", even one not in the
        // list.
        rbCmbPercent_->setEditText(QString::number(percentage) + QLatin1Char('%'));
    });

    // The creation handler's steps.
    rbCmbPercent_->setEditText(QStringLiteral("100%"));
    // The window starts with no document: the preview is hidden, the document commands are
    // disabled, and an empty name makes AddRecentFiles only load the stored list.
    HabilitaVisualizacao(false);
    open_ = false;
    AddRecentFiles(QString());
    DefaultTPModel();
    UpdateStatusBar();
    pagePanel_->clear();
    SetDocumentName(DefaultDocumentName);
}

TFrmZurAruza::~TFrmZurAruza() { dm_.SetPreview(nullptr); }

QAction* TFrmZurAruza::NewAction(const char* name, const QString& text, bool enabled,
                                 std::optional<ViewerArtwork::IconKind> icon) {
    // The action is parented to the window and added to it. That way Action finds it as a direct
    // child by object name, and its shortcut works while the window is active.
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    if (icon) action->setIcon(ViewerArtwork::Icon(*icon));
    addAction(action);
    return action;
}

template <typename Handler>
void TFrmZurAruza::OnTriggered(QAction* action, Handler handler) {
    // The handler is copied into the lambda; every action wired here runs inside RunGuarded.
    connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
}

QAction* TFrmZurAruza::Action(const char* name) const {
    // This returns nullptr for a name never given to NewAction.
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TFrmZurAruza::BuildActions() {
    OnTriggered(NewAction("ActOpen", QStringLiteral("Abrir"), true, Icon::Open), [this] {
        const QString chosen = AskNfeFileName(this);
        if (!chosen.isEmpty()) OpenNfe(chosen);
    });
    OnTriggered(NewAction("ActExport", QStringLiteral("Exportar"), false, Icon::Export), [this] {
        if (open_)
            dm_.ExportToPdfNfe(ToPath(currentFile_), ToPath(layoutWord_), ToPath(modelVariant_),
                               "");
    });
    OnTriggered(NewAction("ActPrint", QStringLiteral("Imprimir"), false, Icon::Print), [this] {
        if (open_)
            dm_.PrintNfe(ToPath(currentFile_), ToPath(layoutWord_), ToPath(modelVariant_), "");
    });
    OnTriggered(NewAction("ActClose", QStringLiteral("Fechar"), false, Icon::Close),
                [this] { FecharNfe(); });
    // Closing the window (not quitting the application) writes the welcome flag.
    OnTriggered(NewAction("ActExit", QStringLiteral("Sair"), true, Icon::Exit),
                [this] { close(); });

    // Each position is the index of that action in MarcarLayout's name array, and it is what
    // ChangeLayout stores in layoutPosition_.
    const struct {
        const char* name;
        const char* caption;
        const char* word;
        int position;
        Icon icon;
    } layouts[] = {
        {"ActDfLayout", "Padrão", "Padrao", defaultPosition, Icon::LayoutDefault},
        {"ActRetrato", "Retrato", "Retrato", portraitPosition, Icon::LayoutPortrait},
        {"ActPaisagem", "Paisagem", "Paisagem", landscapePosition, Icon::LayoutLandscape},
    };
    for (const auto& layout : layouts) {
        QAction* action =
            NewAction(layout.name, QString::fromUtf8(layout.caption), false, layout.icon);
        action->setCheckable(true);
        const QString word = QString::fromUtf8(layout.word);
        const int position = layout.position;
        // The word and position are captured by value, so each action keeps its own pair after the
        // loop ends.
        OnTriggered(action, [this, word, position] { ChangeLayout(word, position); });
    }
    NewAction("ActTpModel", QStringLiteral("Tipo de Modelo"), true, std::nullopt);

    OnTriggered(NewAction("ActFullPage", QStringLiteral("Página Inteira"), false, Icon::WholePage),
                [this] { ppDanfeViewer_->SetZoomSetting(ZoomSetting::WholePage); });
    OnTriggered(
        NewAction("ActLargePage", QStringLiteral("Largura da Página"), false, Icon::PageWidth),
        [this] { ppDanfeViewer_->SetZoomSetting(ZoomSetting::PageWidth); });
    OnTriggered(NewAction("ActZoom100Perc", QStringLiteral("100%"), false, Icon::RealSize),
                [this] { ppDanfeViewer_->SetZoomSetting(ZoomSetting::Percent100); });
    // Ten-percent steps that no bar shows and no state enables.
    OnTriggered(NewAction("ActZoomIn", QStringLiteral("Ampliar"), false, std::nullopt), [this] {
        // For example, 100% becomes 110%; the step is taken from whatever percentage the preview
        // currently reports.
        ppDanfeViewer_->SetZoomPercentage(ppDanfeViewer_->ZoomPercentage() + 10);
    });
    OnTriggered(NewAction("ActZoomOut", QStringLiteral("Reduzir"), false, std::nullopt), [this] {
        ppDanfeViewer_->SetZoomPercentage(ppDanfeViewer_->ZoomPercentage() - 10);
    });

    OnTriggered(NewAction("ActFirstPag", QStringLiteral("Primeira Página"), false, Icon::FirstPage),
                [this] {
                    // PageSync follows every navigation step so the spin and the page panel show
                    // the new page; running it twice, here and from PageChanged, does no harm.
                    ppDanfeViewer_->FirstPage();
                    PageSync();
                });
    OnTriggered(
        NewAction("ActPriorPage", QStringLiteral("Página Anterior"), false, Icon::PriorPage),
        [this] {
            ppDanfeViewer_->PriorPage();
            PageSync();
        });
    OnTriggered(NewAction("ActNextPage", QStringLiteral("Próxima Página"), false, Icon::NextPage),
                [this] {
                    ppDanfeViewer_->NextPage();
                    PageSync();
                });
    OnTriggered(NewAction("ActLastPage", QStringLiteral("Última Página"), false, Icon::LastPage),
                [this] {
                    ppDanfeViewer_->LastPage();
                    PageSync();
                });
    NewAction("ActCurrent", QStringLiteral("1"), false, std::nullopt);

    OnTriggered(NewAction("ActSobre", QStringLiteral("Sobre"), true, Icon::About),
                [this] { ShowAbout(); });
    // This action has no handler. Its check mark mirrors the ChkWelcome box and is read from and
    // written to the settings in showEvent and closeEvent.
    NewAction("ActWelcome", QStringLiteral("Mostrar Bem-Vindo"), true, Icon::Welcome)
        ->setCheckable(true);
}

void TFrmZurAruza::AssignShortcuts() {
    // As GNOME and KDE programs bind them.
    const struct {
        const char* action;
        QKeySequence keys;
    } shortcuts[] = {
        {"ActOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"ActExport", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"ActPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"ActClose", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"ActExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& shortcut : shortcuts) {
        QAction* action = Action(shortcut.action);
        action->setShortcut(shortcut.keys);
        // The tooltip shows the shortcut in the platform's own notation, for example "Abrir
        // (Ctrl+O)".
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            action->text(), shortcut.keys.toString(QKeySequence::NativeText)));
    }
}

void TFrmZurAruza::BuildRibbon() {
    ribbon_ = new RibbonBar(this);
    setMenuWidget(ribbon_);

    QMenu& menu = ribbon_->ApplicationMenu();
    for (const char* name : {"ActOpen", "ActExport", "ActPrint", "ActClose"}) {
        menu.addAction(Action(name));
    }
    // The section header and the separator after it bracket the recent-file items that
    // ShowRecentItems inserts before recentEnd_, so these items always sit above "Sair".
    recentSection_ = menu.addSection(QStringLiteral("Documentos recentes"));
    recentEnd_ = menu.addSeparator();
    menu.addAction(Action("ActExit"));
    for (const char* name : {"ActOpen", "ActExport", "ActPrint"}) {
        ribbon_->QuickAccessBar().addAction(Action(name));
    }

    const int home = ribbon_->AddTab(QStringLiteral("Home"), QStringLiteral("TabHome"));
    const int view =
        ribbon_->AddTab(QStringLiteral("Visualização"), QStringLiteral("TabVisualizacao"));
    const int about = ribbon_->AddTab(QStringLiteral("Sobre"), QStringLiteral("TabSobre"));

    RibbonGroup* file = ribbon_->AddGroup(home, QStringLiteral("Arquivo"));
    for (const char* name : {"ActOpen", "ActExport", "ActPrint"})
        file->AddLargeButton(Action(name));
    RibbonGroup* layout = ribbon_->AddGroup(home, QStringLiteral("Layout"));
    for (const char* name : {"ActDfLayout", "ActRetrato", "ActPaisagem"}) {
        layout->AddLargeButton(Action(name));
    }
    RibbonGroup* model = ribbon_->AddGroup(home, QStringLiteral("Tipo de Modelo"));
    rcbTpModels_ = new QComboBox;
    rcbTpModels_->setObjectName(QStringLiteral("RcbTpModels"));
    rcbTpModels_->setFixedWidth(250);
    rcbTpModels_->addItem(normalModel);
    // Only the user's choice reopens the file; filling the box and DefaultTPModel do not.
    connect(rcbTpModels_, &QComboBox::textActivated, this,
            [this] { RunGuarded([this] { RcbTpModelsChange(); }); });
    model->AddWidget(rcbTpModels_);

    RibbonGroup* navigation = ribbon_->AddGroup(view, QStringLiteral("Navegação"));
    navigation->AddLargeButton(Action("ActFirstPag"));
    navigation->AddLargeButton(Action("ActPriorPage"));
    pageSpin_ = new QSpinBox;
    pageSpin_->setObjectName(QStringLiteral("SpinPagina"));
    pageSpin_->setRange(1, 1);
    pageSpin_->setValue(1);
    // With keyboard tracking off, valueChanged fires only on Enter, the arrows or leaving the box.
    // Typing "12" therefore does not first jump to page 1.
    pageSpin_->setKeyboardTracking(false);
    connect(pageSpin_, &QSpinBox::valueChanged, this,
            [this](int value) { RunGuarded([this, value] { PageSpinChange(value); }); });
    navigation->AddLabelledWidget(QStringLiteral("Página"), pageSpin_);
    navigation->AddLargeButton(Action("ActNextPage"));
    navigation->AddLargeButton(Action("ActLastPage"));

    RibbonGroup* zoom = ribbon_->AddGroup(view, QStringLiteral("Zoom"));
    for (const char* name : {"ActFullPage", "ActLargePage", "ActZoom100Perc"}) {
        zoom->AddLargeButton(Action(name));
    }
    rbCmbPercent_ = new QComboBox;
    rbCmbPercent_->setObjectName(QStringLiteral("RbCmbPercent"));
    // The loop adds nine entries in steps of 25: 50%, 75%, … 250%.
    for (int percentage = 50; percentage <= 250; percentage += 25) {
        rbCmbPercent_->addItem(QString::number(percentage) + QLatin1Char('%'));
    }
    // Editable only to show a percentage the preview reached outside the list (Ctrl with the
    // wheel); the user still only picks from the list.
    rbCmbPercent_->setEditable(true);
    rbCmbPercent_->lineEdit()->setReadOnly(true);
    rbCmbPercent_->setInsertPolicy(QComboBox::NoInsert);
    connect(rbCmbPercent_, &QComboBox::textActivated, this, [this](const QString& text) {
        RunGuarded([this, text] { RbCmbPercentChange(text); });
    });
    zoom->AddLabelledWidget(QStringLiteral("Zoom"), rbCmbPercent_);

    RibbonGroup* sobre = ribbon_->AddGroup(about, QStringLiteral("Sobre"));
    sobre->AddLargeButton(Action("ActSobre"));
    QAction* welcome = Action("ActWelcome");
    welcomeCheck_ = new QCheckBox(welcome->text());
    welcomeCheck_->setObjectName(QStringLiteral("ChkWelcome"));
    // The check box and the action toggle each other both ways; setting an unchanged value emits
    // nothing, so the pair does not loop.
    connect(welcomeCheck_, &QCheckBox::toggled, welcome, &QAction::setChecked);
    connect(welcome, &QAction::toggled, welcomeCheck_, &QCheckBox::setChecked);
    connect(welcome, &QAction::enabledChanged, welcomeCheck_, &QCheckBox::setEnabled);
    sobre->AddWidget(welcomeCheck_);

    ribbon_->SetCurrentTab(AboutTab);
}

void TFrmZurAruza::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StBar"));
    bar->setSizeGripEnabled(false);
    // Panels sit left to right in the order they are created, each with a fixed width in pixels.
    auto panel = [bar](const char* name, const QString& text, int width) {
        auto* label = new QLabel(text);
        label->setObjectName(QLatin1String(name));
        label->setFixedWidth(width);
        bar->addWidget(label);
        return label;
    };
    layoutPanel_ = panel("PanelLayout", QStringLiteral("Layout:"), 150);
    modelPanel_ = panel("PanelModelo", QStringLiteral("Tipo de Modelo:"), 300);
    pagePanel_ = panel("PanelPagina", QString(), 150);
}

void TFrmZurAruza::SetUpRestoredSize() {
    // The main window's layout takes the ribbon and the status bar by their height only, so a
    // narrower window would draw their texts over each other.
    const QSize ribbon = ribbon_->minimumSizeHint();
    const QSize status = statusBar()->minimumSizeHint();
    // For example, a ribbon hint of 700×130 and a status hint of 600×24 give a minimum of 700×314:
    // the wider width, and the two heights plus 160 for the preview.
    setMinimumSize(std::max(ribbon.width(), status.width()),
                   ribbon.height() + status.height() + minimumPreviewHeight);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, the rectangle is invalid, and the steps below skip every screen-based bound
    // and the centring.
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    // The size the user gave it last time, else one that fits the ribbon and the status bar,
    // the screen permitting.
    QSize restored = WindowSizeSettings::Read();
    if (!restored.isValid()) {
        const int naturalWidth =
            std::max(ribbon_->sizeHint().width(), statusBar()->sizeHint().width());
        // For a 1920×1040 area, two thirds is 1280×693, which passes both expansions and the
        // bound. For a 1024×600 area with a natural width of 900, it gives 682×400, then 900×400,
        // then 900×560.
        restored = (available.size() * 2 / 3)
                       .expandedTo(QSize(naturalWidth, 0))
                       .expandedTo(smallestRestoredSize);
        if (available.isValid()) restored = restored.boundedTo(available.size());
    }
    restored = restored.expandedTo(minimumSize());
    // Maximised at start; un-maximised it comes back centred, and a window larger than the
    // screen (a size kept on a larger monitor) from the screen's corner, so that its title bar
    // stays within reach.
    QRect geometry(QPoint(), restored);
    if (available.isValid()) {
        // The clamp keeps the top-left corner on screen. For an area at (0,0) of 1280×720 and a
        // size of 1600×900, centring gives (-160,-90), which moves to (0,0).
        geometry = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, restored, available);
        geometry.moveTo(std::max(geometry.left(), available.left()),
                        std::max(geometry.top(), available.top()));
    }
    setGeometry(geometry);
}

void TFrmZurAruza::OpenNfe(const QString& aFileName) {
    // An empty name or a path that is not an existing file returns without touching the current
    // document.
    if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile()) return;
    // The absolute path is what the recent list, currentFile_ and the title work from.
    const QString fileName = QFileInfo(aFileName).absoluteFilePath();
    // The previous document is closed before loading, so a failed load leaves nothing open.
    FecharNfe();
    const std::string text = dm_.loadNfe(ToPath(fileName), "");
    const QString models = QString::fromStdString(dm_.ListFilesRTM(""));
    {
        QSignalBlocker blocker(rcbTpModels_);
        rcbTpModels_->clear();
        // The model list arrives as CRLF-separated names with empty entries dropped, so
        // "A\r\nB\r\n" gives A and B. Signals are blocked so refilling the box runs no handler.
        rcbTpModels_->addItems(models.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    }
    // An empty text from loadNfe means the load failed: the window stays closed, with the model
    // list already refilled.
    if (text.empty()) return;
    // Every file opens with the default layout and the normal model, the choice the ribbon
    // shows afterwards; the previous file's choice is not carried over.
    DefaultTPModel();
    layoutWord_ = defaultLayout;
    layoutPosition_ = defaultPosition;
    // The empty modelVariant_ set by DefaultTPModel stands for the normal model.
    dm_.OpenNfe(ToPath(fileName), ToPath(layoutWord_), ToPath(modelVariant_), "");
    currentFile_ = fileName;
    SetDocumentName(QFileInfo(fileName).fileName());
    HabilitaVisualizacao(true);
    open_ = true;
    // The file goes to the front of the recent list via recent_.Add, and the menu items are
    // rebuilt from the list it returns.
    AddRecentFiles(fileName);
    rbCmbPercent_->setEditText(QStringLiteral("100%"));
    ppDanfeViewer_->SetZoomSetting(ZoomSetting::Percent100);
    SetPageMaximum();
    PageSync();
    UpdateStatusBar();
    // Page keys then turn the pages, whichever road the file came by.
    ppDanfeViewer_->setFocus(Qt::OtherFocusReason);
}

void TFrmZurAruza::FecharNfe() {
    // open_ is cleared before Reset, so any PageChanged emitted by the reset skips PageSync. The
    // layout and model are left as they are; OpenNfe resets them.
    open_ = false;
    rbCmbPercent_->setEditText(QStringLiteral("100%"));
    currentFile_.clear();
    pagePanel_->clear();
    HabilitaVisualizacao(false);
    SetDocumentName(DefaultDocumentName);
    ppDanfeViewer_->Reset();
}

// Disabling hides the preview and disables the document actions, the Layout and model groups and
// the view tab. Enabling also re-enables the file and about groups, the quick-access bar, the home
// tab and the always-available actions.
void TFrmZurAruza::HabilitaVisualizacao(bool aEnable) {
    ppDanfeViewer_->setVisible(aEnable);
    for (const char* name :
         {"ActExport", "ActPrint", "ActClose", "ActFirstPag", "ActPriorPage", "ActNextPage",
          "ActLastPage", "ActFullPage", "ActLargePage", "ActZoom100Perc"}) {
        Action(name)->setEnabled(aEnable);
    }
    Group(QStringLiteral("Layout"))->setEnabled(aEnable);
    Group(QStringLiteral("Tipo de Modelo"))->setEnabled(aEnable);
    rcbTpModels_->setEnabled(aEnable);
    ribbon_->SetTabEnabled(ViewTab, aEnable);
    if (aEnable) {
        ribbon_->QuickAccessBar().setEnabled(true);
        ribbon_->SetTabEnabled(HomeTab, true);
        Group(QStringLiteral("Arquivo"))->setEnabled(true);
        Group(QStringLiteral("Sobre"))->setEnabled(true);
        for (const char* name : {"ActOpen", "ActExit", "ActCurrent", "ActSobre", "ActWelcome"}) {
            Action(name)->setEnabled(true);
        }
        pageSpin_->setEnabled(true);
        // The ribbon marks "Padrão" to match the default layout that OpenNfe sets before enabling.
        MarcarLayout(defaultPosition);
    } else {
        for (const char* name : {"ActDfLayout", "ActRetrato", "ActPaisagem"}) {
            Action(name)->setEnabled(false);
            // Unchecked as well as disabled, so no layout shows as chosen while no document is
            // open.
            Action(name)->setChecked(false);
        }
    }
}

void TFrmZurAruza::MarcarLayout(int position) {
    const char* names[] = {"ActDfLayout", "ActRetrato", "ActPaisagem"};
    for (int index = 0; index < 3; ++index) {
        QAction* action = Action(names[index]);
        // The current layout is checked and disabled, so clicking it again does nothing. For
        // position 1, Retrato is checked and disabled, while Padrão and Paisagem are unchecked and
        // enabled.
        action->setChecked(index == position);
        action->setEnabled(index != position);
    }
}

void TFrmZurAruza::ChangeLayout(const QString& word, int position) {
    // A layout without a template for the current model would leave the ribbon showing a layout
    // the preview does not: the box names the missing template and the choice stays as it was.
    if (open_ && !dm_.ValidaModeloRtm(ToPath(word), ToPath(modelVariant_), "")) {
        // Triggering the checkable action has already toggled it, so the marks are set back to the
        // stored layout.
        MarcarLayout(layoutPosition_);
        return;
    }
    layoutWord_ = word;
    layoutPosition_ = position;
    MarcarLayout(position);
    // With no document, only the stored choice and the status bar change.
    if (open_) {
        dm_.ChangeModelRtm(ToPath(layoutWord_), ToPath(modelVariant_), "");
        SetPageMaximum();
    }
    UpdateStatusBar();
}

void TFrmZurAruza::DefaultTPModel() {
    // Signals are blocked so selecting the normal entry does not run RcbTpModelsChange. The entry
    // is re-inserted at the top when the refilled list lacks it.
    QSignalBlocker blocker(rcbTpModels_);
    const int normal = rcbTpModels_->findText(normalModel);
    if (normal >= 0) {
        rcbTpModels_->setCurrentIndex(normal);
    } else {
        rcbTpModels_->insertItem(0, normalModel);
        rcbTpModels_->setCurrentIndex(0);
    }
    modelVariant_.clear();
}

void TFrmZurAruza::validaRTM() {
    // A layout and model pair without a template falls back to the normal model.
    if (!dm_.ValidaModeloRtm(ToPath(layoutWord_), ToPath(modelVariant_), "")) DefaultTPModel();
}

void TFrmZurAruza::RcbTpModelsChange() {
    if (rcbTpModels_->currentText() == normalModel) {
        DefaultTPModel();
    } else {
        modelVariant_ = rcbTpModels_->currentText();
    }
    if (open_) {
        // An invalid choice falls back to the normal model and still reloads, so the preview and
        // the box agree.
        if (dm_.ValidaModeloRtm(ToPath(layoutWord_), ToPath(modelVariant_), "")) {
            dm_.ChangeModelRtm(ToPath(layoutWord_), ToPath(modelVariant_), "");
        } else {
            DefaultTPModel();
            dm_.ChangeModelRtm(ToPath(layoutWord_), ToPath(modelVariant_), "");
        }
        SetPageMaximum();
    } else {
        validaRTM();
    }
    UpdateStatusBar();
}

void TFrmZurAruza::RbCmbPercentChange(const QString& text) {
    // The last character, the "%", is dropped, so "125%" gives 125.
    ppDanfeViewer_->SetZoomPercentage(text.chopped(1).toInt());
}

void TFrmZurAruza::PageSpinChange(int value) {
    // With a single page, any other value is put back to 1 with signals blocked, so this handler
    // does not run again.
    if (ppDanfeViewer_->PageCount() == 1 && value != 1) {
        QSignalBlocker blocker(pageSpin_);
        pageSpin_->setValue(1);
    } else {
        // Programmatic changes come with the spin's signals blocked: this is the user's choice.
        ppDanfeViewer_->GotoPage(value);
    }
    UpdatePage();
}

void TFrmZurAruza::PageSync() {
    {
        QSignalBlocker blocker(pageSpin_);
        // A page number below 1 is shown as 1, the spin's least value. Signals are blocked so
        // setting the value does not call GotoPage.
        pageSpin_->setValue(std::max(1, ppDanfeViewer_->AbsolutePageNo()));
    }
    UpdatePage();
}

void TFrmZurAruza::SetPageMaximum() {
    QSignalBlocker blocker(pageSpin_);
    // The width follows the page count, so documents of a hundred pages and more can be typed.
    pageSpin_->setMaximum(std::max(1, ppDanfeViewer_->PageCount()));
}

void TFrmZurAruza::UpdatePage() {
    // For example, "Página 3 de 7".
    pagePanel_->setText(QStringLiteral("Página %1 de %2")
                            .arg(ppDanfeViewer_->AbsolutePageNo())
                            .arg(ppDanfeViewer_->PageCount()));
}

void TFrmZurAruza::UpdateStatusBar() {
    // The stored word "Padrao" is shown with its accent; other layout words are shown as stored.
    layoutPanel_->setText(layoutWord_ == defaultLayout ? QStringLiteral("Layout: Padrão")
                                                       : QStringLiteral("Layout: ") + layoutWord_);
    modelPanel_->setText(modelVariant_.isEmpty()
                             ? QStringLiteral("Tipo de Modelo: Normal")
                             : QStringLiteral("Tipo de Modelo: ") + modelVariant_);
    UpdatePage();
}

void TFrmZurAruza::AddRecentFiles(const QString& aFileName) {
    // An empty name only loads the stored list; otherwise the name is added and the updated list
    // is shown.
    ShowRecentItems(aFileName.isEmpty() ? recent_.Load() : recent_.Add(ToPath(aFileName)));
}

void TFrmZurAruza::ShowRecentItems(const std::vector<std::string>& paths) {
    QMenu& menu = ribbon_->ApplicationMenu();
    // The previous recent actions are deleted, which also removes them from the menu, before the
    // new ones are built.
    qDeleteAll(recentItems_);
    recentItems_.clear();
    for (const std::string& path : paths) {
        const QString fullPath = QString::fromStdString(path);
        // The menu shows only the escaped file name; the full path goes in the data, the tooltip
        // and the status tip.
        auto* item = new QAction(MenuText(QFileInfo(fullPath).fileName()), &menu);
        item->setObjectName(QStringLiteral("RecentItem"));
        item->setData(fullPath);
        item->setToolTip(fullPath);
        item->setStatusTip(fullPath);
        connect(item, &QAction::triggered, this,
                [this, fullPath] { RbDanfeRecentItemClick(fullPath); });
        menu.insertAction(recentEnd_, item);
        recentItems_.append(item);
    }
    menu.setToolTipsVisible(true);
    // The section header is hidden while the list is empty.
    recentSection_->setVisible(!recentItems_.isEmpty());
}

void TFrmZurAruza::RbDanfeRecentItemClick(const QString& aFileName) {
    RunGuarded(
        [this, &aFileName] {
            if (!QFileInfo(aFileName).isFile()) {
                // A file that no longer exists is reported through the Information failure box
                // instead of OpenNfe returning silently.
                throw Exception("Arquivo não encontrado: " + ToPath(aFileName));
            }
            OpenNfe(aFileName);
        },
        FailureBox::Information);
}

QList<QAction*> TFrmZurAruza::RecentItems() const { return recentItems_; }

RibbonGroup* TFrmZurAruza::Group(const QString& caption) const {
    // This is a linear search by caption among every RibbonGroup under the ribbon; it returns
    // nullptr when no group has that caption.
    for (RibbonGroup* group : ribbon_->findChildren<RibbonGroup*>()) {
        if (group->Caption() == caption) return group;
    }
    return nullptr;
}

QString TFrmZurAruza::LayoutPanel() const { return layoutPanel_->text(); }
QString TFrmZurAruza::ModelPanel() const { return modelPanel_->text(); }
QString TFrmZurAruza::PagePanel() const { return pagePanel_->text(); }

void TFrmZurAruza::SetDocumentName(const QString& name) {
    documentName_ = name;
    // For example, "nota.xml - " followed by Caption.
    setWindowTitle(name + QStringLiteral(" - ") + Caption);
}

void TFrmZurAruza::ShowAbout() {
    // The dialog is modal and lives on the stack, so it is destroyed as soon as exec returns.
    TFrmSobre about(urlOpener_, this);
    about.exec();
}

void TFrmZurAruza::showEvent(QShowEvent* event) {
    // Read now, not at start-up: the welcome window may have changed the flag meanwhile.
    if (!shownOnce_) {
        // The flag makes the read happen only on the first show, so later shows keep the user's
        // current check mark.
        shownOnce_ = true;
        Action("ActWelcome")->setChecked(settings_.ReadWelcome());
    }
    QMainWindow::showEvent(event);
}

void TFrmZurAruza::closeEvent(QCloseEvent* event) {
    // The check mark means something only once it was read from the settings.
    if (shownOnce_) {
        settings_.WriteWelcome(Action("ActWelcome")->isChecked());
        // The size it had, or would have, when not maximised.
        WindowSizeSettings::Write(normalGeometry().size());
    }
    QMainWindow::closeEvent(event);
}

void TFrmZurAruza::dragEnterEvent(QDragEnterEvent* event) {
    // Only a local XML file is accepted; any other drag is left unaccepted, so no drop is offered.
    if (!DroppedNfe(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFrmZurAruza::dropEvent(QDropEvent* event) {
    const QString fileName = DroppedNfe(event->mimeData());
    if (fileName.isEmpty()) return;
    // The drop is accepted before queuing, so the source sees a completed drop even if the open
    // fails later.
    event->acceptProposedAction();
    // Opened once the drop is over: the program that the file came from waits for its end, and
    // the open may show boxes.
    QMetaObject::invokeMethod(
        this, [this, fileName] { RunGuarded([this, &fileName] { OpenNfe(fileName); }); },
        Qt::QueuedConnection);
}

}  // namespace trevolan::viewer
