/*
 * Pairs each tab of a QTabBar with a page in a QStackedWidget at the same index, so the tab bar's
 * currentChanged signal can show the page directly. Tabs and pages have to be added together
 * through AddTab, since AddGroup, SetTabEnabled and the tab switch all rely on matching indices
 * and on the row layout AddTab gives each page. The whole look comes from one style sheet set on
 * the bar.
 */
#include "viewer/gui/ribbon_bar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "viewer/gui/ribbon_group.h"

namespace trevolan::viewer {

namespace {

// Pale blues in the manner of the "Luna" ribbon: a light band for the pages, framed groups
// with their captions on a darker strip, and a blue application button.
const char* const ribbonStyle = R"(
trevolan--viewer--RibbonBar { background: #dfe9f5; }
QStackedWidget#ribbonPages {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fd, stop:1 #d5e3f3);
    border-top: 1px solid #8db2e3; border-bottom: 1px solid #8db2e3;
}
QFrame#ribbonGroup {
    border: 1px solid #a7c1e2; border-radius: 3px; margin: 3px 2px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfdff, stop:1 #e3edf9);
}
QLabel#ribbonGroupCaption { color: #15428b; background: #c5d9f1; padding: 1px 6px; }
QToolButton#applicationButton {
    color: white; font-weight: bold; padding: 3px 12px; border: 1px solid #1e4e8c;
    border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f86c6, stop:1 #1f5aa0);
}
QToolButton#applicationButton::menu-indicator { image: none; }
QTabBar::tab { color: #15428b; padding: 4px 14px; margin-right: 1px; border: 1px solid transparent; }
QTabBar::tab:selected {
    background: #f4f8fd; border: 1px solid #8db2e3; border-bottom: none;
    border-top-left-radius: 3px; border-top-right-radius: 3px;
}
QTabBar::tab:disabled { color: #8c9bb0; }
)";

}  // namespace

RibbonBar::RibbonBar(QWidget* parent)
    : QWidget(parent),
      applicationButton_(new QToolButton(this)),
      applicationMenu_(new QMenu(this)),
      quickAccess_(new QToolBar(this)),
      tabs_(new QTabBar(this)),
      pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("ribbon"));
    // Without this attribute a plain QWidget subclass ignores the style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    // The sheet names the bar as trevolan--viewer--RibbonBar because Qt style sheets write a
    // namespaced class's :: as --; the other rules match children by object name, so those names
    // must stay in step with it.
    setStyleSheet(QLatin1String(ribbonStyle));

    applicationButton_->setObjectName(QStringLiteral("applicationButton"));
    applicationButton_->setText(QStringLiteral("Arquivo"));
    applicationButton_->setMenu(applicationMenu_);
    // One click opens the menu at once; the style sheet hides the menu arrow.
    applicationButton_->setPopupMode(QToolButton::InstantPopup);
    applicationMenu_->setObjectName(QStringLiteral("applicationMenu"));

    quickAccess_->setObjectName(QStringLiteral("quickAccessBar"));
    quickAccess_->setIconSize(QSize(16, 16));
    quickAccess_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    quickAccess_->setMovable(false);
    quickAccess_->setStyleSheet(
        QStringLiteral("QToolBar { border: none; background: transparent; }"));

    tabs_->setObjectName(QStringLiteral("ribbonTabs"));
    tabs_->setDrawBase(false);
    // Tabs keep their text's width and the bar draws no base line, so the selected tab joins the
    // pages below.
    tabs_->setExpanding(false);
    pages_->setObjectName(QStringLiteral("ribbonPages"));
    pages_->setFixedHeight(96);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 3, 4, 0);
    top->setSpacing(6);
    top->addWidget(applicationButton_);
    top->addWidget(quickAccess_);
    // The tabs take the row's spare width and sit on its bottom edge, against the pages.
    top->addWidget(tabs_, 1, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(pages_);
}

int RibbonBar::AddTab(const QString& text, const QString& name) {
    auto* page = new QWidget(pages_);
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    row->addStretch();
    pages_->addWidget(page);
    return tabs_->addTab(text);
}

RibbonGroup* RibbonBar::AddGroup(int tab, const QString& caption) {
    QWidget* page = pages_->widget(tab);
    auto* group = new RibbonGroup(caption, page);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    // Every page row ends with the stretch from AddTab; inserting before it packs the groups to
    // the left in the order they were added.
    row->insertWidget(row->count() - 1, group);
    return group;
}

void RibbonBar::SetTabEnabled(int tab, bool enabled) {
    tabs_->setTabEnabled(tab, enabled);
    // Disabling the page as well keeps its controls unusable even while it is the one shown.
    pages_->widget(tab)->setEnabled(enabled);
}

bool RibbonBar::IsTabEnabled(int tab) const { return tabs_->isTabEnabled(tab); }

void RibbonBar::SetCurrentTab(int tab) { tabs_->setCurrentIndex(tab); }

int RibbonBar::CurrentTab() const { return tabs_->currentIndex(); }

}  // namespace trevolan::viewer
