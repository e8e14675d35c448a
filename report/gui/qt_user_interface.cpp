#include "report/gui/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>

namespace trevolan::report::gui {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Boxes show the text as it is: line breaks of any convention become lines, and nothing in the
// text is taken as markup.
QString WithLineFeeds(const std::string& text) {
    QString shown = FromUtf8(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Window managers cut a title that is wider than its window. Title bars draw in a bold font and
// hold an icon and buttons beside the title, which the box's own sizing does not count.
void WidenForTitle(QMessageBox& box) {
    constexpr int titleBarControlsWidth = 130;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarControlsWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& detail = {}) {
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), WithLineFeeds(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty()) box.setDetailedText(WithLineFeeds(detail));
    WidenForTitle(box);
    box.exec();
}

// The suffix of the filter's first pattern when it names one extension ("*.pdf" gives "pdf"),
// so that a name typed without extension still gets it.
QString DefaultSuffix(const std::string& filter) {
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    if (parts.size() < 2) return {};
    const QString pattern = parts[1].split(QLatin1Char(';')).constFirst().trimmed();
    if (!pattern.startsWith(QLatin1String("*."))) return {};
    const QString suffix = pattern.mid(2);
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString()
                                                                                  : suffix;
}

std::optional<std::string> ChosenPath(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

void QtUserInterface::ShowInformation(const std::string& text) {
    ShowBox(QMessageBox::Information, text);
}

void QtUserInterface::ShowError(const std::string& text, const std::string& detail) {
    ShowBox(QMessageBox::Critical, text, detail);
}

std::optional<std::string> QtUserInterface::AskSaveFileName(const std::string& title,
                                                            const std::string& defaultName,
                                                            const std::string& filter) {
    QFileDialog dialog(QApplication::activeWindow(), FromUtf8(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (QString filters = NameFilters(filter); !filters.isEmpty()) {
        dialog.setNameFilters(filters.split(QLatin1String(";;")));
    }
    dialog.setDefaultSuffix(DefaultSuffix(filter));
    if (!defaultName.empty()) {
        dialog.selectFile(FromUtf8(defaultName));
    }
    return ChosenPath(dialog);
}

std::optional<std::string> QtUserInterface::AskFolder(const std::string& title) {
    QFileDialog dialog(QApplication::activeWindow(), FromUtf8(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return ChosenPath(dialog);
}

QString QtUserInterface::NameFilters(const std::string& filter) {
    QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        QString patterns = parts[index + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[index] + QLatin1String(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

}  // namespace trevolan::report::gui
