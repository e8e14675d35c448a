/*
 * Builds an action parented to the window, so Qt deletes it with the window, and adds it to the
 * window so its shortcuts act wherever the focus is inside it.
 */
#include "report/gui/window_action.h"

#include <QAction>
#include <QWidget>

namespace trevolan::report::gui {

QAction* NewWindowAction(QWidget& window, const char* name, const QString& text,
                         const QList<QKeySequence>& shortcuts) {
    auto* action = new QAction(text, &window);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(shortcuts);
    if (!shortcuts.isEmpty()) {
        // Only the first shortcut is named, in the platform's native text, as in "Save (Ctrl+S)".
        action->setToolTip(text + QStringLiteral(" (") +
                           shortcuts.front().toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    }
    window.addAction(action);
    return action;
}

}  // namespace trevolan::report::gui
