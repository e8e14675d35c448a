#pragma once

#include <QFrame>

class QAction;
class QBoxLayout;
class QToolButton;

namespace trevolan::viewer {

// One group of a ribbon page: a row of controls over the group's caption, with a rule on its
// right. Disabling the group disables everything in it.
class RibbonGroup : public QFrame {
    Q_OBJECT

public:
    RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    // A large button (icon over text) for the action; it follows the action's text, icon,
    // enabled and checked state. Named "<action's name>Button", so tests can click it.
    QToolButton* AddLargeButton(QAction* action);
    // A control with a caption beside it, stacked with the other labelled controls of the group.
    void AddLabelledWidget(const QString& label, QWidget* widget);
    // A control on its own, at its own size.
    void AddWidget(QWidget* widget);

    QString Caption() const;

private:
    QBoxLayout* row_;
    QBoxLayout* stack_ = nullptr;
};

}  // namespace trevolan::viewer
