#pragma once

#include <QMainWindow>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "viewer/gui/viewer_artwork.h"
#include "viewer/recent_files.h"
#include "viewer/viewer_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QSpinBox;

namespace trevolan {
class TDmActions;
}

namespace trevolan::report::gui {
class PreviewWidget;
}

namespace trevolan::viewer {

class RibbonBar;
class RibbonGroup;
class UrlOpener;

// The viewer's main window: a ribbon (tabs "Home", "Visualização", "Sobre", the application menu
// with the recent files, a quick-access bar), the embedded DANFE preview and a status bar. It
// keeps the user's state (current file, layout word, model variant, whether a file is shown),
// hands every file action to the data module and drives zoom and pages on the preview. Every
// action runs guarded: failures are shown in a box, the silent abort shows nothing. An XML file
// dropped on the window opens as with "Abrir".
class TFrmZurAruza : public QMainWindow {
    Q_OBJECT

public:
    static const QString Caption;
    static const QString DefaultDocumentName;
    enum Tab { HomeTab = 0, ViewTab = 1, AboutTab = 2 };

    // The settings file and the recent-files list live in userFolder (ending with "/").
    TFrmZurAruza(TDmActions& dmActions, const std::string& userFolder, UrlOpener& urlOpener,
                 QWidget* parent = nullptr);
    ~TFrmZurAruza() override;

    // Opens and shows an NF-e file, the keyboard then on the page; a missing file does nothing.
    // Failures pass on to the caller.
    void OpenNfe(const QString& aFileName);
    // Enables (or disables) the viewing controls.
    void HabilitaVisualizacao(bool aEnable);
    // The normal model: model box "Normal", no variant.
    void DefaultTPModel();
    // Back to the normal model when the template of the current layout and variant is missing.
    void validaRTM();
    void UpdatePage();
    void UpdateStatusBar();
    // Records an opened file in the recent list (an empty name only reads it) and rebuilds the
    // application menu's recent items.
    void AddRecentFiles(const QString& aFileName);
    // Opens the file of a recent item; failures, a missing file among them, in an information
    // box.
    void RbDanfeRecentItemClick(const QString& aFileName);

    // State, for the start-up and for tests.
    const QString& CurrentFile() const { return currentFile_; }
    const QString& LayoutWord() const { return layoutWord_; }
    const QString& ModelVariant() const { return modelVariant_; }
    bool IsOpen() const { return open_; }
    QString DocumentName() const { return documentName_; }
    RibbonBar& Ribbon() const { return *ribbon_; }
    report::gui::PreviewWidget& Preview() const { return *ppDanfeViewer_; }
    QAction* Action(const char* name) const;
    QComboBox& ModelBox() const { return *rcbTpModels_; }
    QComboBox& ZoomBox() const { return *rbCmbPercent_; }
    QSpinBox& PageSpin() const { return *pageSpin_; }
    QCheckBox& WelcomeCheck() const { return *welcomeCheck_; }
    QString LayoutPanel() const;
    QString ModelPanel() const;
    QString PagePanel() const;
    // The recent items of the application menu, top first.
    QList<QAction*> RecentItems() const;
    RibbonGroup* Group(const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* NewAction(const char* name, const QString& text, bool enabled,
                       std::optional<ViewerArtwork::IconKind> icon);
    void BuildActions();
    void BuildRibbon();
    void BuildStatusBar();
    // The desktop's usual keys for the file actions, shown beside them in the menu and in the
    // buttons' tips.
    void AssignShortcuts();
    // The size the window takes when it is not maximised, and the least that keeps the ribbon
    // and the status bar readable.
    void SetUpRestoredSize();
    // Connects the action to a handler that runs guarded.
    template <typename Handler>
    void OnTriggered(QAction* action, Handler handler);

    void FecharNfe();
    // Radio state of the three layouts: the chosen one checked and disabled, the others enabled.
    void MarcarLayout(int position);
    void ChangeLayout(const QString& word, int position);
    void RcbTpModelsChange();
    void RbCmbPercentChange(const QString& text);
    void PageSpinChange(int value);
    // The spin box follows the preview's page, then the page panel.
    void PageSync();
    void SetPageMaximum();
    void SetDocumentName(const QString& name);
    void ShowAbout();
    void ShowRecentItems(const std::vector<std::string>& paths);

    TDmActions& dm_;
    UrlOpener& urlOpener_;
    RecentFiles recent_;
    ViewerSettings settings_;

    QString currentFile_;
    QString layoutWord_ = QStringLiteral("Padrao");
    int layoutPosition_ = 0;
    QString modelVariant_;
    bool open_ = false;
    bool shownOnce_ = false;
    QString documentName_;

    RibbonBar* ribbon_ = nullptr;
    report::gui::PreviewWidget* ppDanfeViewer_ = nullptr;
    QComboBox* rcbTpModels_ = nullptr;
    QComboBox* rbCmbPercent_ = nullptr;
    QSpinBox* pageSpin_ = nullptr;
    QCheckBox* welcomeCheck_ = nullptr;
    QLabel* layoutPanel_ = nullptr;
    QLabel* modelPanel_ = nullptr;
    QLabel* pagePanel_ = nullptr;
    QAction* recentSection_ = nullptr;
    QAction* recentEnd_ = nullptr;
    QList<QAction*> recentItems_;
};

}  // namespace trevolan::viewer
