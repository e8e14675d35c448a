/*
 * Drives the viewer's main window through its ribbon actions, menus, dialogs and status panels,
 * and checks enabled states, the template picked for each layout and model, zoom and page turning,
 * recent files, export, printing and exit. Each test gets a shown form from SetUp and opens sample
 * or long notes with OpenNfe. Modal dialogs are answered before the action that opens them, with
 * WhenModalOpens or ChooseInFileDialog. Message boxes are read from a RecordingUserInterface made
 * just before the step expected to show them.
 */
#include "viewer/gui/frm_zur_aruza.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include <filesystem>

#include "fixtures/pdf_text.h"
#include "report/gui/preview_widget.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/gui/ribbon_group.h"
#include "viewer/recent_files.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

using report::gui::ZoomSetting;
using testing::Box;
using testing::RecordingUserInterface;

// Shared fixture: a fresh form per test, shown and exposed before any check, so visibility and
// geometry are those of a mapped window.
class MainFormTest : public testing::ViewerTest {
protected:
    void SetUp() override {
        form_ = NewForm();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    // Returns the model combo's entries in combo order, so a test can compare them as one list.
    QStringList ModelItems() const {
        QStringList items;
        for (int index = 0; index < form_->ModelBox().count(); ++index) {
            items << form_->ModelBox().itemText(index);
        }
        return items;
    }

    std::unique_ptr<TFrmZurAruza> form_;
};

TEST_F(MainFormTest, ControlsAtStartAfterAnOpenAndAfterClosing) {
    // Enabled state at start, with a file shown, and after "Fechar".
    const struct {
        // The layout action in use is checked and disabled, so ActDfLayout stays disabled while
        // the default layout shows; zoom in and out are disabled in all three states.
        const char* action;
        bool atStart;
        bool shown;
        bool closed;
    } actions[] = {
        {"ActOpen", true, true, true},        {"ActExport", false, true, false},
        {"ActPrint", false, true, false},     {"ActClose", false, true, false},
        {"ActExit", true, true, true},        {"ActDfLayout", false, false, false},
        {"ActRetrato", false, true, false},   {"ActPaisagem", false, true, false},
        {"ActTpModel", true, true, true},     {"ActFullPage", false, true, false},
        {"ActLargePage", false, true, false}, {"ActZoom100Perc", false, true, false},
        {"ActZoomIn", false, false, false},   {"ActZoomOut", false, false, false},
        {"ActFirstPag", false, true, false},  {"ActPriorPage", false, true, false},
        {"ActNextPage", false, true, false},  {"ActLastPage", false, true, false},
        {"ActCurrent", false, true, true},    {"ActSobre", true, true, true},
        {"ActWelcome", true, true, true},
    };
    // column 0, 1 or 2 picks the atStart, shown or closed flag. An ASSERT inside the lambda
    // returns from the lambda only, so an unknown action name ends that check and the test goes
    // on.
    auto check = [this, &actions](int column, const char* when) {
        for (const auto& row : actions) {
            const bool expected = column == 0 ? row.atStart : column == 1 ? row.shown : row.closed;
            ASSERT_NE(form_->Action(row.action), nullptr) << row.action;
            EXPECT_EQ(form_->Action(row.action)->isEnabled(), expected)
                << row.action << " " << when;
        }
    };
    RibbonBar& ribbon = form_->Ribbon();

    // At start only the about tab shows, the view tab and model combo are off, and the panels hold
    // their defaults with an empty page panel.
    check(0, "at start");
    EXPECT_EQ(ribbon.CurrentTab(), TFrmZurAruza::AboutTab);
    EXPECT_TRUE(ribbon.IsTabEnabled(TFrmZurAruza::HomeTab));
    EXPECT_FALSE(ribbon.IsTabEnabled(TFrmZurAruza::ViewTab));
    EXPECT_FALSE(form_->Group(QStringLiteral("Layout"))->isEnabled());
    EXPECT_FALSE(form_->ModelBox().isEnabled());
    EXPECT_FALSE(form_->Preview().isVisible());
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Korvalis - Ruvadidaru de Danfe"));
    EXPECT_EQ(form_->LayoutPanel(), QStringLiteral("Layout: Padrão"));
    EXPECT_EQ(form_->ModelPanel(), QStringLiteral("Tipo de Modelo: Normal"));
    EXPECT_EQ(form_->PagePanel(), QString());
    EXPECT_EQ(form_->ZoomBox().currentText(), QStringLiteral("100%"));

    // Opening a file enables the view tab, checks the default layout, shows the preview and names
    // the window after the file.
    form_->OpenNfe(QString::fromStdString(sample_));
    check(1, "with a file");
    EXPECT_TRUE(ribbon.IsTabEnabled(TFrmZurAruza::ViewTab));
    EXPECT_TRUE(form_->Action("ActDfLayout")->isChecked());
    EXPECT_TRUE(form_->Preview().isVisible());
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("nfe-exemplo.xml - Ruvadidaru de Danfe"));

    // Closing through the application menu's "Fechar" must restore the start state, clear the
    // preview's pages and forget the current file.
    MenuItem(*form_, QStringLiteral("Fechar"))->trigger();
    check(2, "after closing");
    EXPECT_FALSE(ribbon.IsTabEnabled(TFrmZurAruza::ViewTab));
    EXPECT_FALSE(form_->Action("ActDfLayout")->isChecked());
    EXPECT_FALSE(form_->Preview().isVisible());
    EXPECT_EQ(form_->Preview().PageCount(), 0);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Korvalis - Ruvadidaru de Danfe"));
    EXPECT_EQ(form_->PagePanel(), QString());
    EXPECT_EQ(form_->LayoutPanel(), QStringLiteral("Layout: Padrão"));
    EXPECT_EQ(form_->CurrentFile(), QString());
}

TEST_F(MainFormTest, OpensAFileChosenInTheOpenDialogOfTheApplicationMenu) {
    QAction* open = MenuItem(*form_, QStringLiteral("Abrir"));
    ASSERT_NE(open, nullptr);
    QStringList filters;
    // The handler is registered before the trigger because the dialog is modal; it records the
    // name filters, then chooses the sample and accepts.
    report::gui::testing::WhenModalOpens<QFileDialog>([this, &filters](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        report::gui::testing::ChooseAndAccept(dialog, QString::fromStdString(sample_));
    });
    open->trigger();

    EXPECT_EQ(filters, QStringList{QStringLiteral("Nota Fiscal Eletrônica (NF-e) (*.xml *.XML)")});
    ASSERT_TRUE(form_->IsOpen());
    // The form keeps the chosen path in lexically normal form, so the comparison is against the
    // normalized sample path.
    EXPECT_EQ(form_->CurrentFile().toStdString(),
              std::filesystem::path(sample_).lexically_normal().string());
    EXPECT_EQ(form_->Preview().Zoom(), ZoomSetting::Percent100);
    EXPECT_EQ(form_->ZoomBox().currentText(), QStringLiteral("100%"));
    EXPECT_GE(form_->Preview().PageCount(), 1);
    EXPECT_EQ(form_->PagePanel(),
              QStringLiteral("Página 1 de %1").arg(form_->Preview().PageCount()));
    // After an open, the model combo offers exactly these two models, in this order, and the
    // recent list holds one item showing only the file name.
    EXPECT_EQ(ModelItems(), (QStringList{QStringLiteral("Normal"), QStringLiteral("Medicamento")}));
    ASSERT_EQ(form_->RecentItems().size(), 1);
    EXPECT_EQ(form_->RecentItems()[0]->text(), QStringLiteral("nfe-exemplo.xml"));
}

TEST_F(MainFormTest, LayoutAndModelReopenTheFileAndANewFileStartsFromTheDefaults) {
    form_->OpenNfe(QString::fromStdString(sample_));
    ASSERT_TRUE(form_->IsOpen());
    const report::PageSize portrait = form_->Preview().CurrentDocument()->Size();

    // Choosing landscape checks and disables ActPaisagem and enables the other two layouts. The
    // page size must turn wider than tall, while the portrait size stays taller than wide.
    Click(*form_, "ActPaisagem");
    EXPECT_EQ(form_->LayoutWord(), QStringLiteral("Paisagem"));
    EXPECT_TRUE(form_->Action("ActPaisagem")->isChecked());
    EXPECT_FALSE(form_->Action("ActPaisagem")->isEnabled());
    EXPECT_TRUE(form_->Action("ActDfLayout")->isEnabled());
    EXPECT_FALSE(form_->Action("ActDfLayout")->isChecked());
    EXPECT_TRUE(form_->Action("ActRetrato")->isEnabled());
    EXPECT_EQ(form_->LayoutPanel(), QStringLiteral("Layout: Paisagem"));
    const report::PageSize landscape = form_->Preview().CurrentDocument()->Size();
    EXPECT_GT(landscape.width, landscape.height);
    EXPECT_LT(portrait.width, portrait.height);

    // setCurrentText does not emit textActivated, so the signal is emitted by hand as a user's
    // choice would, and the form reloads with the variant.
    form_->ModelBox().setCurrentText(QStringLiteral("Medicamento"));
    emit form_->ModelBox().textActivated(QStringLiteral("Medicamento"));
    EXPECT_EQ(form_->ModelVariant(), QStringLiteral("Medicamento"));
    EXPECT_EQ(form_->ModelPanel(), QStringLiteral("Tipo de Modelo: Medicamento"));
    // The template name joins layout and model: PaisagemMedicamento.rtm after both choices here,
    // Retrato.rtm after a new open.
    EXPECT_NE(dm_.GetReport()->TemplatePath().find("PaisagemMedicamento.rtm"), std::string::npos);

    // Opening again starts from the default layout and the normal model, shown so.
    form_->OpenNfe(QString::fromStdString(sample_));
    // LayoutWord is unaccented ("Padrao") while the panel shows the accented word.
    EXPECT_EQ(form_->LayoutWord(), QStringLiteral("Padrao"));
    EXPECT_EQ(form_->ModelVariant(), QString());
    EXPECT_EQ(form_->ModelBox().currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(form_->LayoutPanel(), QStringLiteral("Layout: Padrão"));
    EXPECT_EQ(form_->ModelPanel(), QStringLiteral("Tipo de Modelo: Normal"));
    EXPECT_NE(dm_.GetReport()->TemplatePath().find("Retrato.rtm"), std::string::npos);
}

TEST_F(MainFormTest, AModelWhoseTemplateIsMissingFallsBackToTheNormalModel) {
    // A template folder with the variant for portrait only.
    const std::string templates = folder_.Path() + "program/Templates/vm40/Danfe/";
    // Only three shipped templates are copied, so Medicamento exists for Retrato but not for
    // Paisagem.
    std::filesystem::create_directories(templates);
    const std::string shipped = trevolan::testing::SourceFolder() + "data/Templates/vm40/Danfe/";
    for (const char* name : {"Retrato.rtm", "Paisagem.rtm", "RetratoMedicamento.rtm"}) {
        std::filesystem::copy_file(shipped + name, templates + name);
    }
    // With the program folder pointed at this copy, opening and switching to Paisagem use these
    // templates.
    trevolan::testing::ProgramFolderOverride program(folder_.Path() + "program/");
    form_->OpenNfe(QString::fromStdString(sample_));
    Click(*form_, "ActPaisagem");

    // The recorder is made after the open and the layout switch, so only the box from choosing the
    // model is counted.
    RecordingUserInterface boxes;
    form_->ModelBox().setCurrentText(QStringLiteral("Medicamento"));
    emit form_->ModelBox().textActivated(QStringLiteral("Medicamento"));

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, "information");
    // rfind with position 0 is a starts-with test: the text begins with the prefix, followed by
    // the missing template's path.
    EXPECT_EQ(boxes.boxes[0].text.rfind("Modelo RTM não encontrado: ", 0), 0u)
        << boxes.boxes[0].text;
    EXPECT_EQ(form_->ModelBox().currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(form_->ModelVariant(), QString());
    EXPECT_EQ(form_->ModelPanel(), QStringLiteral("Tipo de Modelo: Normal"));
    // The model falls back to Normal, and the leading slash in "/Paisagem.rtm" rules out
    // PaisagemMedicamento.rtm.
    EXPECT_NE(dm_.GetReport()->TemplatePath().find("/Paisagem.rtm"), std::string::npos);

    // Under Retrato the variant exists; Paisagem then has no template for it: the layout stays.
    Click(*form_, "ActRetrato");
    form_->ModelBox().setCurrentText(QStringLiteral("Medicamento"));
    emit form_->ModelBox().textActivated(QStringLiteral("Medicamento"));
    // Boxes from the Retrato and Medicamento steps are cleared, so exactly one box must come from
    // the refused switch to Paisagem.
    boxes.boxes.clear();
    Click(*form_, "ActPaisagem");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.rfind("Modelo RTM não encontrado: ", 0), 0u);
    // The refused layout leaves Retrato checked and disabled, Paisagem enabled, and the variant's
    // portrait template loaded.
    EXPECT_EQ(form_->LayoutWord(), QStringLiteral("Retrato"));
    EXPECT_TRUE(form_->Action("ActRetrato")->isChecked());
    EXPECT_FALSE(form_->Action("ActRetrato")->isEnabled());
    EXPECT_FALSE(form_->Action("ActPaisagem")->isChecked());
    EXPECT_TRUE(form_->Action("ActPaisagem")->isEnabled());
    EXPECT_EQ(form_->LayoutPanel(), QStringLiteral("Layout: Retrato"));
    EXPECT_NE(dm_.GetReport()->TemplatePath().find("RetratoMedicamento.rtm"), std::string::npos);
}

TEST_F(MainFormTest, ZoomsAndTurnsPagesFromTheRibbon) {
    // The long invoice yields at least three pages, which the page-turning steps below need.
    form_->OpenNfe(QString::fromStdString(WriteLongInvoice()));
    ASSERT_TRUE(form_->IsOpen());
    form_->Ribbon().SetCurrentTab(TFrmZurAruza::ViewTab);
    report::gui::PreviewWidget& preview = form_->Preview();

    QComboBox& zoom = form_->ZoomBox();
    // Selecting the index and emitting textActivated together mimic a user's choice from the zoom
    // combo.
    zoom.setCurrentIndex(zoom.findText(QStringLiteral("150%")));
    emit zoom.textActivated(QStringLiteral("150%"));
    EXPECT_EQ(preview.ZoomPercentage(), 150);
    Click(*form_, "ActFullPage");
    EXPECT_EQ(preview.Zoom(), ZoomSetting::WholePage);
    // Whole page is a computed zoom, so the combo shows that percentage rather than a preset
    // entry.
    EXPECT_EQ(zoom.currentText(), QString::number(preview.ZoomPercentage()) + QLatin1Char('%'));
    Click(*form_, "ActLargePage");
    EXPECT_EQ(preview.Zoom(), ZoomSetting::PageWidth);
    Click(*form_, "ActZoom100Perc");
    EXPECT_EQ(preview.Zoom(), ZoomSetting::Percent100);
    EXPECT_EQ(zoom.currentText(), QStringLiteral("100%"));

    const int count = preview.PageCount();
    ASSERT_GE(count, 3);
    QSpinBox& spin = form_->PageSpin();
    // The spin's maximum follows the page count; next, last, prior and first move preview, spin
    // and panel together.
    EXPECT_EQ(spin.maximum(), count);
    Click(*form_, "ActNextPage");
    EXPECT_EQ(preview.AbsolutePageNo(), 2);
    EXPECT_EQ(spin.value(), 2);
    EXPECT_EQ(form_->PagePanel(), QStringLiteral("Página 2 de %1").arg(count));
    Click(*form_, "ActLastPage");
    EXPECT_EQ(spin.value(), count);
    Click(*form_, "ActPriorPage");
    EXPECT_EQ(preview.AbsolutePageNo(), count - 1);
    Click(*form_, "ActFirstPag");
    EXPECT_EQ(spin.value(), 1);
    // Typing a page number goes there.
    spin.setFocus();
    // Typing the page count and pressing Enter moves to the last page; "%1 de %1" fills both
    // places with the count.
    spin.selectAll();
    QTest::keyClicks(&spin, QString::number(count));
    QTest::keyClick(&spin, Qt::Key_Enter);
    EXPECT_EQ(preview.AbsolutePageNo(), count);
    EXPECT_EQ(form_->PagePanel(), QStringLiteral("Página %1 de %1").arg(count));
}

TEST_F(MainFormTest, TheSpinOfAOnePageDocumentStaysAtOne) {
    form_->OpenNfe(QString::fromStdString(sample_));
    ASSERT_EQ(form_->Preview().PageCount(), 1);
    // The maximum is forced above the single page; setting 3 must still be pulled back to 1 with
    // the panel unchanged.
    form_->PageSpin().setMaximum(5);
    form_->PageSpin().setValue(3);
    EXPECT_EQ(form_->PageSpin().value(), 1);
    EXPECT_EQ(form_->PagePanel(), QStringLiteral("Página 1 de 1"));
}

TEST_F(MainFormTest, ZoomAndPagesWithoutADocumentDoNothingHarmful) {
    // With no document, a zoom choice, a forced next page and a spin change must leave zero pages
    // and the panel at "Página 0 de 0".
    form_->ZoomBox().setCurrentIndex(0);
    emit form_->ZoomBox().textActivated(QStringLiteral("50%"));
    form_->Action("ActNextPage")->setEnabled(true);
    form_->Action("ActNextPage")->trigger();
    form_->PageSpin().setValue(1);
    EXPECT_EQ(form_->Preview().PageCount(), 0);
    EXPECT_EQ(form_->PagePanel(), QStringLiteral("Página 0 de 0"));
}

TEST_F(MainFormTest, ARefusedFileShowsOnlyItsOwnBox) {
    // The file is well-formed XML but not a note the viewer accepts. The open action is enabled by
    // hand and the dialog answered in advance.
    const std::string refused = folder_.Write("nota.xml", "<nfeProc><NFe/></nfeProc>");
    RecordingUserInterface boxes;
    form_->Action("ActOpen")->setEnabled(true);
    ChooseInFileDialog(refused);
    Click(*form_, "ActOpen");
    // Exactly one box with the refusal message. Nothing is opened and no recent item is added.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0],
              (Box{"information", "Arquivo: " + refused + " não é um arquivo válido"}));
    EXPECT_FALSE(form_->IsOpen());
    EXPECT_TRUE(form_->RecentItems().isEmpty());
}

TEST_F(MainFormTest, RecentItemsCarryTheirPathAndAMissingOneIsReported) {
    // The copy's name has an accent and an ampersand.
    const std::string copy = folder_.Write("São & Cia.xml", trevolan::testing::ReadFile(sample_));
    form_->OpenNfe(QString::fromStdString(sample_));
    form_->OpenNfe(QString::fromStdString(copy));
    ASSERT_EQ(form_->RecentItems().size(), 2);
    // The newest file comes first. In menu text a single & marks a shortcut key, so the item shows
    // "&&" for one literal ampersand, while its data keeps the real path.
    EXPECT_EQ(form_->RecentItems()[0]->text(), QStringLiteral("São && Cia.xml"));
    EXPECT_EQ(form_->RecentItems()[0]->data().toString().toStdString(), copy);

    // Another viewer changed the list meanwhile: the item still opens its own file.
    RecentFiles(userFolder_).Add(folder_.Path() + "outra.xml");
    form_->RecentItems()[1]->trigger();
    EXPECT_EQ(form_->DocumentName(), QStringLiteral("nfe-exemplo.xml"));

    // After the copy is deleted, its item is found by its stored path, and triggering it shows one
    // "not found" information box.
    std::filesystem::remove(copy);
    RecordingUserInterface boxes;
    QAction* missing = nullptr;
    for (QAction* item : form_->RecentItems()) {
        if (item->data().toString().toStdString() == copy) missing = item;
    }
    ASSERT_NE(missing, nullptr);
    missing->trigger();
    EXPECT_EQ(boxes.boxes, (std::vector<Box>{{"information", "Arquivo não encontrado: " + copy}}));
}

// The menu is as wide as the title of the recent files needs, also when the names are short (the
// file actions' keys widen it).
TEST_F(MainFormTest, TheRecentFilesTitleReadsWholeBesideShortNames) {
    // A one-letter file name, so the menu's width comes from the title and the file actions, not
    // from long names.
    form_->AddRecentFiles(QString::fromStdString(folder_.Write("a.xml", "")));
    QMenu& menu = form_->Ribbon().ApplicationMenu();
    menu.popup(form_->mapToGlobal(QPoint()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QAction* title = nullptr;
    // The title is the separator that carries text; plain separators have none.
    for (QAction* item : menu.actions()) {
        if (item->isSeparator() && !item->text().isEmpty()) title = item;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Documentos recentes"));
    // The style draws the title five pixels in from either side.
    EXPECT_GE(menu.actionGeometry(title).width(),
              menu.fontMetrics().horizontalAdvance(title->text()) + 10);
    // The popup is hidden so it does not outlive the test.
    menu.hide();
}

TEST_F(MainFormTest, ExportsThroughTheSaveDialog) {
    form_->OpenNfe(QString::fromStdString(sample_));
    form_->Ribbon().SetCurrentTab(TFrmZurAruza::HomeTab);
    const std::string pdf = folder_.Path() + "saida.pdf";
    QString offered;
    QString openedIn;
    report::gui::testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        // The dialog offers the note's name with .pdf, taken as the last path segment of its
        // preselected file.
        offered = dialog.selectedFiles().value(0).section(QLatin1Char('/'), -1);
        openedIn = dialog.directory().absolutePath();
        report::gui::testing::ChooseAndAccept(dialog, QString::fromStdString(pdf));
    });
    Click(*form_, "ActExport");
    EXPECT_EQ(offered, QStringLiteral("nfe-exemplo.pdf"));
    // Enter saves beside the note, not in the program's current folder.
    EXPECT_EQ(openedIn, QFileInfo(QString::fromStdString(sample_)).absolutePath());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The saved file must begin with the PDF header, and the preview must still show the note.
    EXPECT_EQ(trevolan::testing::ReadFile(pdf).substr(0, 5), "%PDF-");
    // The preview still shows the DANFE.
    EXPECT_TRUE(form_->IsOpen());
    EXPECT_GE(form_->Preview().PageCount(), 1);
}

// Sends reports to their devices, except that printing is only counted.
class CountingPrinter : public TvlxPrintRB::ReportOutput {
public:
    void Print(report::Report& report) override {
        if (report.Output().device == report::DeviceType::Printer) {
            ++printed;
        } else {
            report.Print();
        }
    }
    void ShowDesigner(report::Report& report) override { report.ShowDesigner(); }

    int printed = 0;
};

TEST_F(MainFormTest, PrintingKeepsThePreviewOnItsPageAndZoom) {
    CountingPrinter printer;
    // A form of its own, whose data module builds viewers that print through the counting printer
    // instead of the fixture's output.
    TDmActions dm([&printer] {
        auto viewer = std::make_unique<TvlxNFeDanfeViewer>();
        viewer->SetOutput(printer);
        return viewer;
    });
    TFrmZurAruza form(dm, userFolder_, urlOpener_);
    form.show();
    form.OpenNfe(QString::fromStdString(WriteLongInvoice()));
    form.Action("ActNextPage")->trigger();
    form.Preview().SetZoomPercentage(150);
    // The preview's document, page and zoom are noted before printing, and each must be the same
    // afterwards, with one print counted.
    const auto shown = form.Preview().CurrentDocument();

    Click(form, "ActPrint");
    EXPECT_EQ(printer.printed, 1);
    EXPECT_EQ(form.Preview().CurrentDocument(), shown);
    EXPECT_EQ(form.Preview().AbsolutePageNo(), 2);
    EXPECT_EQ(form.Preview().ZoomPercentage(), 150);
    EXPECT_EQ(form.PagePanel(), QStringLiteral("Página 2 de %1").arg(form.Preview().PageCount()));
}

TEST_F(MainFormTest, TheDanfesNumbersDoNotFollowThePortugueseLocale) {
    if (!trevolan::testing::PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    // Each export reopens the sample and saves it to a named PDF, then returns the PDF's extracted
    // text.
    auto exported = [this](const std::string& name) {
        const std::string pdf = folder_.Path() + name;
        form_->OpenNfe(QString::fromStdString(sample_));
        ChooseInFileDialog(pdf);
        form_->Action("ActExport")->trigger();
        return trevolan::testing::PdfText(pdf);
    };
    // The C-locale export runs before the locale check, so a missing pt_BR locale skips the test
    // only after it. Both texts must be equal and not empty.
    const std::string inC = exported("c.pdf");
    trevolan::testing::ScopedLocale portuguese("pt_BR.UTF-8");
    if (!portuguese.Available()) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    const std::string inPortuguese = exported("pt.pdf");
    EXPECT_FALSE(inC.empty());
    EXPECT_EQ(inPortuguese, inC);
}

TEST_F(MainFormTest, ExitClosesTheWindowAndWritesTheWelcomeCheck) {
    ASSERT_TRUE(form_->WelcomeCheck().isChecked());
    form_->Ribbon().SetCurrentTab(TFrmZurAruza::AboutTab);
    // Clicking the welcome check on the about tab unchecks ActWelcome. Exit must hide the window
    // and save the unchecked setting, which a new ViewerSettings on the user folder reads back as
    // false.
    QTest::mouseClick(&form_->WelcomeCheck(), Qt::LeftButton);
    EXPECT_FALSE(form_->Action("ActWelcome")->isChecked());
    form_->Action("ActExit")->trigger();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(ViewerSettings(userFolder_).ReadWelcome());
}

TEST_F(MainFormTest, AboutOpensModallyFromItsButton) {
    bool seen = false;
    // The about dialog is modal, so the handler checks its title and accepts it, letting the click
    // return.
    report::gui::testing::WhenModalOpens<QDialog>([&seen](QDialog& about) {
        seen = about.windowTitle() == QStringLiteral("Sobre o Ruvadidaru de Danfe - Korvalis");
        about.accept();
    });
    Click(*form_, "ActSobre");
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trevolan::viewer
