#include "report/gui/qt_user_interface.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <filesystem>

#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/gui_application.h"

namespace trevolan::report::gui {
namespace {

class QtUserInterfaceTest : public testing::QtTest {
protected:
    QtUserInterface services_;
    trevolan::testing::TemporaryFolder folder_;
};

TEST_F(QtUserInterfaceTest, BoxesShowTheirIconTextAndOneOkButtonAndCloseFromATimer) {
    struct Case {
        void (QtUserInterface::*show)(const std::string&);
        QMessageBox::Icon icon;
    };
    for (Case tested : {Case{&QtUserInterface::ShowInformation, QMessageBox::Information},
                        Case{&QtUserInterface::ShowError, QMessageBox::Critical}}) {
        bool seen = false;
        testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.icon(), tested.icon);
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
    EXPECT_EQ(detailed, QString());
}

TEST_F(QtUserInterfaceTest, SaveDialogHasTitleFilterAndDefaultNameAndAsksBeforeReplacing) {
    const std::string existing = folder_.Write("nota.pdf", "old");
    bool askedToReplace = false;
    testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exportar para PDF"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Arquivos PDF (*.pdf)")});
        // A name typed without extension is saved as a PDF all the same.
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("pdf"));
        EXPECT_EQ(dialog.selectedFiles().value(0).section(QLatin1Char('/'), -1),
                  QStringLiteral("danfe.pdf"));
        testing::WhenModalOpens<QMessageBox>([&](QMessageBox& question) {
            askedToReplace = true;
            question.button(QMessageBox::Yes)->click();
        });
        dialog.selectFile(QString::fromStdString(existing));
        QMetaObject::invokeMethod(&dialog, "accept");
    });

    std::optional<std::string> chosen =
        services_.AskSaveFileName("Exportar para PDF", "danfe.pdf", "Arquivos PDF|*.pdf");

    EXPECT_TRUE(askedToReplace);
    EXPECT_EQ(chosen, existing);
}

TEST_F(QtUserInterfaceTest, CancelledDialogsAnswerNothing) {
    testing::WhenModalOpens<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(services_.AskSaveFileName("Exportar para PDF", "danfe.pdf", "Arquivos PDF|*.pdf"),
              std::nullopt);
    testing::WhenModalOpens<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(services_.AskFolder(""), std::nullopt);
}

TEST_F(QtUserInterfaceTest, FolderDialogGivesTheChosenFolder) {
    std::string folder = folder_.Path() + "saida";
    std::filesystem::create_directories(folder);
    testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pasta"));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        // Accepted while inside the folder, as the dialog's own button does; selecting it from
        // its parent depends on when the dialog's file list has loaded.
        dialog.setDirectory(QString::fromStdString(folder));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(services_.AskFolder("Pasta"), folder);
}

// Qt's own buttons speak the user's language, and Portuguese where Qt has no translation for
// the locale's language.
TEST_F(QtUserInterfaceTest, QtsOwnButtonsArePortugueseUnderABrazilianLocale) {
    struct Case {
        const char* locale;
        const char* yes;
    };
    for (Case tested : {Case{"pt_BR", "&Sim"}, Case{"C", "&Sim"}, Case{"de_DE", "&Ja"}}) {
        std::unique_ptr<QTranslator> translator =
            GuiApplication::QtTranslation(QLocale(QString::fromLatin1(tested.locale)));
        ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
        EXPECT_EQ(translator->translate("QPlatformTheme", "&Yes"), QString::fromUtf8(tested.yes))
            << tested.locale;
    }

    // The application's translator is the one for the process's locale; a box made under a
    // Brazilian one shows "Sim", "Não" and "Cancelar".
    std::unique_ptr<QTranslator> brazilian = GuiApplication::QtTranslation(QLocale("pt_BR"));
    QCoreApplication::installTranslator(brazilian.get());
    QMessageBox question(QMessageBox::Question, QStringLiteral("Título"), QStringLiteral("Salvar?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(question.button(QMessageBox::No)->text(), QStringLiteral("&Não"));
    EXPECT_EQ(question.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCoreApplication::removeTranslator(brazilian.get());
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
