#include "report/gui/print_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace trevolan::report::gui {

namespace {

constexpr int maximumCopies = 999;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString DestinationText(const PrinterDestination& destination) {
    QString text = FromUtf8(destination.name);
    if (!destination.description.empty() && destination.description != destination.name) {
        text += QStringLiteral(" — ") + FromUtf8(destination.description);
    }
    if (destination.isDefault) {
        text += QStringLiteral(" (padrão)");
    }
    return text;
}

}  // namespace

PrintDialogWindow::PrintDialogWindow(const std::vector<PrinterDestination>& destinations,
                                     const PrintChoice& proposal, QWidget* parent)
    : QDialog(parent),
      destinations_(destinations),
      printers_(new QListWidget(this)),
      copies_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Imprimir"));
    printers_->setObjectName(QStringLiteral("printers"));
    copies_->setObjectName(QStringLiteral("copies"));
    for (const PrinterDestination& destination : destinations_) {
        printers_->addItem(DestinationText(destination));
        if (destination.name == proposal.printerName) {
            printers_->setCurrentRow(printers_->count() - 1);
        }
    }
    copies_->setRange(1, maximumCopies);
    copies_->setValue(std::clamp(proposal.copies, 1, maximumCopies));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    printButton_ = buttons->button(QDialogButtonBox::Ok);
    printButton_->setText(QStringLiteral("Imprimir"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(printers_, &QListWidget::currentRowChanged, this, &PrintDialogWindow::UpdateButtons);
    connect(printers_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cópias:"), copies_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printers_);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateButtons();
}

PrintChoice PrintDialogWindow::Choice() const {
    PrintChoice choice;
    int row = printers_->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < destinations_.size()) {
        choice.printerName = destinations_[static_cast<std::size_t>(row)].name;
    }
    choice.copies = copies_->value();
    return choice;
}

void PrintDialogWindow::UpdateButtons() { printButton_->setEnabled(printers_->currentRow() >= 0); }

std::optional<PrintChoice> PrintDialogWindow::Ask(
    const std::vector<PrinterDestination>& destinations, const PrintChoice& proposal,
    QWidget* parent) {
    PrintDialogWindow dialog(destinations, proposal,
                             parent != nullptr ? parent : QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.Choice().printerName.empty()) {
        return std::nullopt;
    }
    return dialog.Choice();
}

}  // namespace trevolan::report::gui
