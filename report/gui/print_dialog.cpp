/*
 * Builds the Portuguese print dialog from a list of destinations and a proposal, and reads the
 * user's answer back as a PrintChoice. The proposal preselects the printer with the matching name,
 * a clamped copy count, and either all pages or its own page range. Choice rebuilds a PrintChoice
 * from the selected row, the copies box and the page controls. The print button is enabled only
 * while a printer row is selected, and Ask returns nothing when the dialog is cancelled or no
 * printer was chosen.
 */
#include "report/gui/print_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace trevolan::report::gui {

namespace {

// Upper bound of the copies box: a proposal of 0 shows 1, and one of 5000 shows 999.
constexpr int maximumCopies = 999;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, name "lab" with description "Laser" as the default printer gives "lab — Laser
// (padrão)"; a description equal to the name is left out.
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
                                     const PrintChoice& proposal, int pageCount, QWidget* parent)
    : QDialog(parent),
      destinations_(destinations),
      printers_(new QListWidget(this)),
      copies_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Imprimir"));
    printers_->setObjectName(QStringLiteral("printers"));
    copies_->setObjectName(QStringLiteral("copies"));
    for (const PrinterDestination& destination : destinations_) {
        printers_->addItem(DestinationText(destination));
        // If no name matches, no row is selected and the print button starts disabled; if several
        // names match, the last one stays selected.
        if (destination.name == proposal.printerName) {
            printers_->setCurrentRow(printers_->count() - 1);
        }
    }
    copies_->setRange(1, maximumCopies);
    copies_->setValue(std::clamp(proposal.copies, 1, maximumCopies));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that UpdateButtons can enable it.
    printButton_ = buttons->button(QDialogButtonBox::Ok);
    printButton_->setText(QStringLiteral("Imprimir"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(printers_, &QListWidget::currentRowChanged, this, &PrintDialogWindow::UpdateButtons);
    // A double-click on a printer accepts at once.
    connect(printers_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cópias:"), copies_);
    form->addRow(QStringLiteral("Páginas:"), PageRangeRow(proposal.pages, pageCount));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printers_);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateButtons();
}

PrintChoice PrintDialogWindow::Choice() const {
    PrintChoice choice;
    int row = printers_->currentRow();
    // Row -1 leaves printerName empty, which Ask treats as a cancellation.
    if (row >= 0 && static_cast<std::size_t>(row) < destinations_.size()) {
        choice.printerName = destinations_[static_cast<std::size_t>(row)].name;
    }
    choice.copies = copies_->value();
    // Under "Todas", choice.pages keeps PrintChoice's default value.
    if (pageRange_->isChecked()) choice.pages = {firstPage_->value(), lastPage_->value()};
    return choice;
}

QLayout* PrintDialogWindow::PageRangeRow(const PageRange& proposal, int pageCount) {
    allPages_ = new QRadioButton(QStringLiteral("Todas"), this);
    allPages_->setObjectName(QStringLiteral("allPages"));
    pageRange_ = new QRadioButton(QStringLiteral("De"), this);
    pageRange_->setObjectName(QStringLiteral("pageRange"));
    firstPage_ = new QSpinBox(this);
    firstPage_->setObjectName(QStringLiteral("firstPage"));
    lastPage_ = new QSpinBox(this);
    lastPage_->setObjectName(QStringLiteral("lastPage"));
    // An empty document (pageCount 0) still gets the range 1..1.
    const int lastOfDocument = std::max(pageCount, 1);
    for (QSpinBox* page : {firstPage_, lastPage_}) page->setRange(1, lastOfDocument);
    const bool all = proposal.CoversAll(pageCount);
    // These values are set before the handlers below are connected, so they do not trigger them;
    // setValue clamps to the range, so a proposal of 3–9 in a 5-page document shows 3 to 5.
    firstPage_->setValue(all ? 1 : proposal.first);
    lastPage_->setValue(all ? lastOfDocument : proposal.last);
    (all ? allPages_ : pageRange_)->setChecked(true);
    // A range runs forwards: moving one end past the other takes the other along.
    connect(firstPage_, &QSpinBox::valueChanged, this, [this](int first) {
        // For example, with the range 2–4 and first raised to 6, last becomes 6. Its own handler
        // then sets first to min(6, 6), which changes nothing and emits no further signal, so the
        // pair does not loop. Editing either number also selects "De".
        lastPage_->setValue(std::max(first, lastPage_->value()));
        pageRange_->setChecked(true);
    });
    connect(lastPage_, &QSpinBox::valueChanged, this, [this](int last) {
        firstPage_->setValue(std::min(last, firstPage_->value()));
        pageRange_->setChecked(true);
    });

    auto* row = new QHBoxLayout;
    row->addWidget(allPages_);
    row->addWidget(pageRange_);
    row->addWidget(firstPage_);
    auto* to = new QLabel(QStringLiteral("até"), this);
    to->setBuddy(lastPage_);
    row->addWidget(to);
    row->addWidget(lastPage_);
    row->addStretch();
    return row;
}

void PrintDialogWindow::UpdateButtons() { printButton_->setEnabled(printers_->currentRow() >= 0); }

std::optional<PrintChoice> PrintDialogWindow::Ask(
    const std::vector<PrinterDestination>& destinations, const PrintChoice& proposal, int pageCount,
    QWidget* parent) {
    PrintDialogWindow dialog(destinations, proposal, pageCount,
                             parent != nullptr ? parent : QApplication::activeWindow());
    // An accept with no printer selected is also treated as a cancellation.
    if (dialog.exec() != QDialog::Accepted || dialog.Choice().printerName.empty()) {
        return std::nullopt;
    }
    return dialog.Choice();
}

}  // namespace trevolan::report::gui
