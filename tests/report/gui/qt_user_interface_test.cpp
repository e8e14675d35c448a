/*
 * Tests the Qt implementation of the user-interface services: message boxes, the save and folder
 * dialogs, Qt's own Portuguese texts, and the conversion of filters. Each dialog service blocks in
 * a modal loop, so every check runs in a testing::WhenModalOpens callback registered just before
 * the call, and that callback answers the dialog. The locale and translator tests change
 * process-wide state, namely the default QLocale and the installed translators, and restore it
 * before they end, so that later cases see the original settings.
 */
#include "report/gui/qt_user_interface.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QTreeView>

#include <filesystem>

#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/gui_application.h"

namespace trevolan::report::gui {
namespace {

// Each case gets a fresh services object and its own temporary folder.
class QtUserInterfaceTest : public testing::QtTest {
protected:
    QtUserInterface services_;
    trevolan::testing::TemporaryFolder folder_;
};

TEST_F(QtUserInterfaceTest, BoxesShowTheirIconTextAndOneOkButtonAndCloseFromATimer) {
    struct Case {
        // Both services share this signature, so one loop can drive each through a pointer to
        // member.
        void (QtUserInterface::*show)(const std::string&);
        QMessageBox::Icon icon;
    };
    for (Case tested : {Case{&QtUserInterface::ShowInformation, QMessageBox::Information},
                        Case{&QtUserInterface::ShowError, QMessageBox::Critical}}) {
        bool seen = false;
        testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.icon(), tested.icon);
            // The CR LF pair becomes a plain newline, and the markup comes back literally because
            // the box shows plain text.
            EXPECT_EQ(box.text(), QStringLiteral("Danfe não autorizada\npara <b>Impressão</b>."));
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            box.button(QMessageBox::Ok)->click();
        });
        (services_.*tested.show)("Danfe não autorizada\r\npara <b>Impressão</b>.");
        EXPECT_TRUE(seen);
    }
}

TEST_F(QtUserInterfaceTest, AnErrorsCauseGoesIntoTheDetailsArea) {
    QString detailed = QStringLiteral("not shown");
    testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
        // The cause string ends up in the box's detail area, with its CR LF turned into a newline.
        detailed = box.detailedText();
        box.button(QMessageBox::Ok)->click();
    });
    services_.ShowError("Erro ao visualizar a NFe.", "Fonte ausente\r\nLiberation Sans");
    EXPECT_EQ(detailed, QStringLiteral("Fonte ausente\nLiberation Sans"));

    testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
        detailed = box.detailedText();
        box.button(QMessageBox::Ok)->click();
    });
    services_.ShowError("Erro ao visualizar a NFe.");
    // Without a cause the detail area stays empty, so the box shows no details control.
    EXPECT_EQ(detailed, QString());
}

TEST_F(QtUserInterfaceTest, SaveDialogHasTitleFilterAndDefaultNameAndAsksBeforeReplacing) {
    // A file already in place, so that accepting it must ask before replacing it.
    const std::string existing = folder_.Write("nota.pdf", "old");
    bool askedToReplace = false;
    testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exportar para PDF"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Arquivos PDF (*.pdf)")});
        // A name typed without extension is saved as a PDF all the same.
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("pdf"));
        // Only the last path section is compared, since the dialog's folder in front of the
        // default name may vary.
        EXPECT_EQ(dialog.selectedFiles().value(0).section(QLatin1Char('/'), -1),
                  QStringLiteral("danfe.pdf"));
        // Registered before accept because the replace question opens during accept, from inside
        // this callback.
        testing::WhenModalOpens<QMessageBox>([&](QMessageBox& question) {
            askedToReplace = true;
            question.button(QMessageBox::Yes)->click();
        });
        dialog.selectFile(QString::fromStdString(existing));
        // Calls accept the way the dialog's own button does, which is what triggers the overwrite
        // question.
        QMetaObject::invokeMethod(&dialog, "accept");
    });

    // The filter is in the "label|pattern" form, which the service turns into the Qt name filter
    // checked above.
    std::optional<std::string> chosen =
        services_.AskSaveFileName("Exportar para PDF", "danfe.pdf", "Arquivos PDF|*.pdf");

    EXPECT_TRUE(askedToReplace);
    // After the replace is confirmed, the chosen path is returned unchanged.
    EXPECT_EQ(chosen, existing);
}

TEST_F(QtUserInterfaceTest, CancelledDialogsAnswerNothing) {
    testing::WhenModalOpens<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(services_.AskSaveFileName("Exportar para PDF", "danfe.pdf", "Arquivos PDF|*.pdf"),
              std::nullopt);
    testing::WhenModalOpens<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // Rejecting either dialog yields nullopt rather than an empty string.
    EXPECT_EQ(services_.AskFolder(""), std::nullopt);
}

TEST_F(QtUserInterfaceTest, FolderDialogGivesTheChosenFolder) {
    std::string folder = folder_.Path() + "saida";
    std::filesystem::create_directories(folder);
    testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pasta"));
        // The title passed to AskFolder becomes the dialog's title, and the dialog picks folders,
        // not files.
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        // Accepted while inside the folder, as the dialog's own button does; selecting it from
        // its parent depends on when the dialog's file list has loaded.
        dialog.setDirectory(QString::fromStdString(folder));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    // The folder that is open when accept runs is the one returned.
    EXPECT_EQ(services_.AskFolder("Pasta"), folder);
}

// Qt's own buttons speak Portuguese, as every other text of the windows does, whatever the
// user's locale.
TEST_F(QtUserInterfaceTest, QtsOwnButtonsArePortugueseUnderEveryLocale) {
    // Saved so that the default locale can be restored, since setDefault affects the whole
    // process.
    const QLocale previous;
    for (const char* locale : {"pt_BR", "C", "en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // A fresh translator for each locale; null means the Qt translation files are missing.
        std::unique_ptr<QTranslator> translator = GuiApplication::QtTranslation();
        ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
        // The Brazilian translation is loaded even under C, English or German, so "&Yes" always
        // becomes "&Sim".
        EXPECT_EQ(translator->translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"))
            << locale;
    }
    QLocale::setDefault(previous);

    // A box shows "Sim", "Não" and "Cancelar".
    std::unique_ptr<QTranslator> brazilian = GuiApplication::QtTranslation();
    // Installed only while the box is built, then removed, so that later cases start without it.
    QCoreApplication::installTranslator(brazilian.get());
    QMessageBox question(QMessageBox::Question, QStringLiteral("Título"), QStringLiteral("Salvar?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(question.button(QMessageBox::No)->text(), QStringLiteral("&Não"));
    EXPECT_EQ(question.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCoreApplication::removeTranslator(brazilian.get());
}

// Every text of Qt's own in a file dialog: labels, buttons and their tips, line edits' hints,
// the items of its menus and boxes, the names of its list's columns and the kinds it gives the
// entries listed. Paths are left out.
QStringList FileDialogTexts(QFileDialog& dialog, const QStringList& entries) {
    QStringList texts;
    // Collects every visible string of the dialog's child widgets; paths and empty strings are
    // dropped at the end.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Tool buttons often carry only an icon, so their tooltips are collected as well.
        texts << button->text() << button->toolTip();
    }
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        texts << edit->placeholderText();
    for (const QAction* action : dialog.findChildren<QAction*>()) texts << action->text();
    for (const QComboBox* box : dialog.findChildren<QComboBox*>()) {
        for (int index = 0; index < box->count(); ++index) texts << box->itemText(index);
    }
    for (const QTreeView* view : dialog.findChildren<QTreeView*>()) {
        for (int column = 0; column < view->header()->count(); ++column) {
            // The column names of the detail view come from the model's horizontal header.
            texts << view->model()->headerData(column, Qt::Horizontal).toString();
        }
    }
    // The file kinds are only available when the dialog lists files through a file system model.
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        for (const QString& entry : entries) {
            // A kind still unknown after the wait is an empty text, left out below.
            static_cast<void>(QTest::qWaitFor(
                [&] { return !files->type(files->index(entry)).isEmpty(); }, 2000));
            texts << files->type(files->index(entry));
        }
    }
    texts.removeIf(
        [](const QString& text) { return text.isEmpty() || text.contains(QLatin1Char('/')); });
    return texts;
}

// Qt's dialogs speak Portuguese whatever the process's locale (ctest runs this case again under
// pt_BR.UTF-8, C.UTF-8 and en_US.UTF-8): none of the dialog's own texts is left as Qt's English
// one, which the same dialog shows without translations and in the C locale.
TEST_F(QtUserInterfaceTest, FileDialogsSpeakOnlyPortuguese) {
    const std::string subfolder = folder_.Path() + "pasta";
    // A folder and a PDF file make the list show both a folder kind and a file kind.
    std::filesystem::create_directories(subfolder);
    const QString folderEntry = QString::fromStdString(subfolder);
    const QString fileEntry = QString::fromStdString(folder_.Write("nota.pdf", "%PDF-1.4\n"));
    // Opens the save dialog and then the folder dialog, collecting each one's texts and then
    // rejecting it; the folder dialog looks only at the folder entry.
    auto textsOfBothDialogs = [&] {
        QStringList texts;
        for (bool save : {true, false}) {
            testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
                dialog.setViewMode(QFileDialog::Detail);
                texts << FileDialogTexts(
                    dialog, save ? QStringList{folderEntry, fileEntry} : QStringList{folderEntry});
                dialog.reject();
            });
            if (save) {
                services_.AskSaveFileName("Exportar para PDF", folder_.Path() + "nota.pdf",
                                          "Arquivos PDF|*.pdf");
            } else {
                services_.AskFolder("");
            }
        }
        return texts;
    };

    // The installed translators are found as children of the application, which lets them be
    // removed and put back below.
    const QList<QTranslator*> translators =
        QCoreApplication::instance()->findChildren<QTranslator*>();
    // With no translators at all, the English reference below would equal the shown texts and the
    // test would prove nothing.
    ASSERT_FALSE(translators.isEmpty()) << "qt6-translations-l10n is not installed";
    const QLocale locale;
    for (QTranslator* translator : translators) QCoreApplication::removeTranslator(translator);
    QLocale::setDefault(QLocale::c());
    // Without translators and under the C locale, the dialogs show Qt's English texts, which serve
    // as the reference.
    QStringList english = textsOfBothDialogs();
    QLocale::setDefault(locale);
    // The original locale and translators are restored before collecting the texts the user sees.
    for (QTranslator* translator : translators) QCoreApplication::installTranslator(translator);
    const QStringList shown = textsOfBothDialogs();

    // The texts the program gave the dialog are the same in both.
    english.removeAll(QStringLiteral("Exportar para PDF"));
    english.removeAll(QStringLiteral("Arquivos PDF (*.pdf)"));
    // At least ten English strings are required, so that a dialog that yielded almost nothing
    // cannot pass by accident.
    ASSERT_GE(english.size(), 10) << english.join(QLatin1Char('|')).toStdString();
    for (const QString& text : shown) {
        // Any shown text also found in the English list was left untranslated.
        EXPECT_FALSE(english.contains(text)) << text.toStdString();
    }
}

TEST(QtUserInterfaceFilters, DelphiFiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    for (Case tested : {Case{"Arquivos PDF|*.pdf", "Arquivos PDF (*.pdf)"},
                        Case{"Imagens|*.jpg;*.png|Todos|*.*", "Imagens (*.jpg *.png);;Todos (*.*)"},
                        Case{"", ""}, Case{"sem padrão", ""}}) {
        EXPECT_EQ(QtUserInterface::NameFilters(tested.filter).toStdString(), tested.expected)
            << tested.filter;
    }
}

}  // namespace
}  // namespace trevolan::report::gui
