/*
 * Builds a group as a column: a row that takes the free height, holding large buttons, loose
 * controls and at most one stack of labelled controls, over a caption label that is found again by
 * its object name.
 */
#include "viewer/gui/ribbon_group.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevolan::viewer {

namespace {

constexpr int largeIconSize = 32;

}  // namespace

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ribbonGroup"));
    setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setSpacing(2);
    column->addLayout(row_, 1);
    auto* captionLabel = new QLabel(caption, this);
    captionLabel->setObjectName(QStringLiteral("ribbonGroupCaption"));
    captionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(captionLabel);
}

QToolButton* RibbonGroup::AddLargeButton(QAction* action) {
    auto* button = new QToolButton(this);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(largeIconSize, largeIconSize));
    button->setAutoRaise(true);
    // Expanding vertically, the button fills the row's height down to the caption.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A least width set on a widget replaces the one its text needs, so it is never below that.
    button->setMinimumWidth(std::max(56, button->sizeHint().width()));
    row_->addWidget(button);
    return button;
}

void RibbonGroup::AddLabelledWidget(const QString& label, QWidget* widget) {
    // The stack is made on the first labelled control and then reused; its trailing stretch keeps
    // the lines packed at the top.
    if (stack_ == nullptr) {
        stack_ = new QVBoxLayout;
        stack_->setContentsMargins(4, 4, 4, 4);
        stack_->setSpacing(4);
        stack_->addStretch();
        row_->addLayout(stack_);
    }
    auto* line = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    // A mnemonic in the caption moves focus to the control.
    caption->setBuddy(widget);
    line->addWidget(caption);
    line->addWidget(widget);
    // Inserting before the stretch keeps the lines in the order added: with two lines the stack
    // holds three items, and the next line goes at index two.
    stack_->insertLayout(stack_->count() - 1, line);
}

void RibbonGroup::AddWidget(QWidget* widget) {
    widget->setParent(this);
    row_->addWidget(widget, 0, Qt::AlignVCenter);
}

QString RibbonGroup::Caption() const {
    return findChild<QLabel*>(QStringLiteral("ribbonGroupCaption"))->text();
}

}  // namespace trevolan::viewer
