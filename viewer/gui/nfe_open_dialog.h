#pragma once

#include <QString>

class QWidget;

namespace trevolan::viewer {

// Asks for the NF-e file to open: an open dialog titled "Abrir" over XML files (either letter
// case, since file names here are case-sensitive). "" when the user cancels.
QString AskNfeFileName(QWidget* parent);

}  // namespace trevolan::viewer
