/*
 * Runs a modal file dialog that accepts only an existing file and returns the first chosen path,
 * or an empty string on cancel.
 */
#include "viewer/gui/nfe_open_dialog.h"

#include <QFileDialog>

namespace trevolan::viewer {

QString AskNfeFileName(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Abrir"));
    dialog.setObjectName(QStringLiteral("OdNfe"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Nota Fiscal Eletrônica (NF-e) (*.xml *.XML)"));
    // The result is also empty when the dialog is accepted with no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace trevolan::viewer
