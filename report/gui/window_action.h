#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace trevolan::report::gui {

// An action of a window, found by its object name (as tests trigger it), whose tool tip names its
// first shortcut. Added to the window, so its shortcuts work wherever the focus is in it.
QAction* NewWindowAction(QWidget& window, const char* name, const QString& text,
                         const QList<QKeySequence>& shortcuts = {});

}  // namespace trevolan::report::gui
