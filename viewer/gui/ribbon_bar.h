#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;

namespace trevolan::viewer {

class RibbonGroup;

// A ribbon in the Office manner, set as a main window's menu widget: a row with the application
// button (its menu), a small quick-access bar and the tabs; under it the chosen tab's page, a
// row of groups of large buttons and small controls.
class RibbonBar : public QWidget {
    Q_OBJECT

public:
    explicit RibbonBar(QWidget* parent = nullptr);

    // A new tab with its page; returns the tab's index.
    int AddTab(const QString& text, const QString& name);
    // A new group at the end of the tab's page.
    RibbonGroup* AddGroup(int tab, const QString& caption);
    void SetTabEnabled(int tab, bool enabled);
    bool IsTabEnabled(int tab) const;
    void SetCurrentTab(int tab);
    int CurrentTab() const;
    QTabBar& Tabs() const { return *tabs_; }

    // The application button's menu, for the program to fill.
    QMenu& ApplicationMenu() const { return *applicationMenu_; }
    QToolButton& ApplicationButton() const { return *applicationButton_; }
    // The small icon-only bar beside the application button.
    QToolBar& QuickAccessBar() const { return *quickAccess_; }

private:
    QToolButton* applicationButton_;
    QMenu* applicationMenu_;
    QToolBar* quickAccess_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
};

}  // namespace trevolan::viewer
