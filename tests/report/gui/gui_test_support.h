#pragma once

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "report/document/document.h"
#include "report/gui/gui_application.h"
#include "report/gui/qt_front_end.h"
#include "report/template/template_model.h"

namespace trevolan::report::gui::testing {

// The one QApplication of the test program; without a display the offscreen platform serves.
inline QApplication& TestApplication() {
    if (QCoreApplication::instance() == nullptr && !GuiApplication::DisplayAvailable()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    static QApplication* application = GuiApplication::Ensure();
    return *application;
}

// Base of the fixtures: the application exists before any widget of the fixture is made, and
// the Qt services, preview and designer are registered, as the programs do at start-up.
class QtTest : public ::testing::Test {
protected:
    QtTest() {
        TestApplication();
        QtFrontEnd::Install();
    }
};

// Triggers the window's action of that object name, as a click on its button or menu item does.
inline void Trigger(QWidget& window, const char* action) {
    auto* found = window.findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

// Runs action on the next modal window of type Window (a box, a dialog, the preview or the
// designer) once it is open and its event loop runs. Deleting the returned timer stops waiting.
template <typename Window = QWidget>
QPointer<QTimer> WhenModalOpens(std::function<void(Window&)> action) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(*modal);
    });
    timer->start();
    return timer;
}

// Chooses path in a file dialog and confirms it. Choice and confirmation are repeated until the
// dialog closes: on a loaded machine the dialog may still be taking in the choice when it first
// comes. The dialog writes a choice made in code into its name field only while the field has no
// focus, so the focus is taken from it first.
inline void ChooseAndAccept(QFileDialog& dialog, const QString& path) {
    const auto choose = [&dialog, path] {
        if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
        dialog.selectFile(path);
    };
    choose();
    auto* retry = new QTimer(&dialog);
    retry->setInterval(50);
    QObject::connect(retry, &QTimer::timeout, &dialog, [&dialog, retry, choose] {
        if (dialog.isVisible()) {
            choose();
            QMetaObject::invokeMethod(&dialog, "accept");
        } else {
            retry->stop();
        }
    });
    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
    retry->start();
}

// Pictures of windows for people to look at, written into the folder that
// TREVOLAN_SCREENSHOT_FOLDER names (scripts/screenshots.sh runs the screenshot suites under Xvfb).
class Screenshots {
public:
    Screenshots() {
        const char* folder = std::getenv("TREVOLAN_SCREENSHOT_FOLDER");
        if (folder != nullptr && *folder != '\0') folder_ = QDir(QString::fromLocal8Bit(folder));
    }

    // False when no folder is named: the suite skips.
    bool Enabled() const { return folder_.has_value(); }
    QString Path(const QString& name) const { return folder_->filePath(name); }

    // The window as the user first sees it: maximised on the whole screen (there may be no
    // window manager to do it), with its first view in place.
    void SaveMaximized(QWidget& window, const QString& name) const {
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.setWindowState(Qt::WindowMaximized);
        Save(window, name);
    }

    // The window at its own size.
    void Save(QWidget& window, const QString& name) const {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(400);
        EXPECT_TRUE(window.grab().save(Path(name))) << Path(name).toStdString();
    }

private:
    std::optional<QDir> folder_;
};

inline TextRun Text(PageBox box, std::string text, double sizePoints) {
    TextRun run;
    run.box = box;
    run.text = std::move(text);
    run.style = {{"Arial", sizePoints, true}, HorizontalAlignment::Left, WordWrap::Off};
    return run;
}

// A4 pages, each with its number in large type at the top left and a rule below it.
inline std::shared_ptr<const Document> NumberedPages(int count) {
    DocumentBuilder builder({595.2756, 841.8898}, TextMeasurer::Create());
    for (int page = 1; page <= count; ++page) {
        std::size_t index = builder.AddPage();
        builder.Add(index,
                    Text({40, 40, 400, 40},
                         "Folha " + std::to_string(page) + " de " + std::to_string(count), 28));
        builder.Add(index, Line{{40, 90}, {555, 90}, 2, LineStyle::Solid, Black});
        builder.AddOutlineEntry({"Folha " + std::to_string(page), static_cast<int>(index), 0});
    }
    return builder.Finish();
}

// The notes the test templates print: one record per note, each on a page of its own.
inline std::unique_ptr<Dataset> NotesDataset() {
    auto dataset = std::make_unique<Dataset>("Dados");
    dataset->AddField("Numero", FieldKind::Memo, 255);
    dataset->AddField("Emitente", FieldKind::Memo, 255);
    dataset->Open();
    for (const char* number : {"000.001.234", "000.001.235", "000.001.236"}) {
        dataset->Append();
        dataset->SetFieldValue("Numero", number);
        dataset->SetFieldValue("Emitente", "Emitente de Teste Ltda");
        dataset->Post();
    }
    dataset->First();
    return dataset;
}

// A small template over "Dados": a page header with a title and the sheet number, a group per
// note that starts a new page and names the note in the outline, and a detail band with the
// note's number, its issuer and a rule.
inline ReportTemplate NotesTemplate() {
    ReportTemplate notes;
    notes.settings.copies = 2;
    notes.settings.outlineEnabled = true;
    notes.mainPipeline = "Dados";

    Band header;
    header.heightMm = 15;
    Element title(ElementKind::Label, "ppTitulo", {0, 0, 120, 8});
    title.text = "NOTAS DE TESTE";
    title.format.style.font = {"Arial", 14, true};
    header.elements.push_back(title);
    Element sheet(ElementKind::SystemVariable, "ppFolha", {150, 0, 40, 6});
    sheet.text = "FOLHA {page}/{pages}";
    header.elements.push_back(sheet);
    notes.pageHeader = header;

    Group perNote;
    perNote.name = "Nota";
    perNote.breakOn = GroupBreak::PerRecord;
    perNote.newPage = true;
    perNote.outlineTitle = "Nota {Numero}";
    notes.groups.push_back(perNote);

    notes.detail.heightMm = 30;
    Element number(ElementKind::DataText, "ppNumero", {0, 2, 60, 7});
    number.field = "Numero";
    number.format.style.font = {"Times New Roman", 12, true};
    notes.detail.elements.push_back(number);
    Element issuer(ElementKind::DataText, "ppEmitente", {0, 12, 120, 6});
    issuer.field = "Emitente";
    notes.detail.elements.push_back(issuer);
    Element rule(ElementKind::Line, "ppLinha", {0, 25, 190, 1});
    notes.detail.elements.push_back(rule);
    return notes;
}

}  // namespace trevolan::report::gui::testing
