#include "report/gui/gui_application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "report/front_end.h"
#include "report/gui/qt_texts_supplement.h"

// Outside any namespace, as Qt's resource initialiser must be.
static void InitialiseWindowResources() { Q_INIT_RESOURCE(report_gui); }

namespace trevolan::report::gui {

namespace {

constexpr const char* translationsInstalled = "trevolanTranslationsInstalled";

}  // namespace

bool GuiApplication::DisplayAvailable() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    }
    return EnvironmentNamesDisplay();
}

QApplication* GuiApplication::Ensure() {
    if (QCoreApplication::instance() != nullptr) {
        auto* running = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (running != nullptr) {
            InstallTranslations(*running);
        }
        return running;
    }
    if (!DisplayAvailable()) {
        return nullptr;
    }
    // QApplication keeps references to its arguments for its whole life. The host program's
    // name becomes the application's, so boxes are titled after the program, not the library.
    static int argumentCount = 1;
    static char* arguments[] = {program_invocation_short_name, nullptr};
    // Never destroyed: the host may call again at any time until the process ends.
    auto* application = new QApplication(argumentCount, arguments);
    QApplication::setWindowIcon(WindowIcon());
    QLocale::setDefault(Portuguese());
    InstallTranslations(*application);
    return application;
}

QLocale GuiApplication::Portuguese() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

QIcon GuiApplication::WindowIcon() {
    InitialiseWindowResources();
    return QIcon(QStringLiteral(":/trevolan/icon.png"));
}

void GuiApplication::InstallTranslations(QApplication& application) {
    if (application.property(translationsInstalled).toBool()) {
        return;
    }
    application.setProperty(translationsInstalled, true);
    auto* supplement = new QtTextsSupplement(&application);
    QCoreApplication::installTranslator(supplement);
    if (std::unique_ptr<QTranslator> translator = QtTranslation()) {
        translator->setParent(&application);
        QCoreApplication::installTranslator(translator.release());
    }
}

std::unique_ptr<QTranslator> GuiApplication::QtTranslation() {
    QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the texts of the widgets and dialogs this engine shows.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(Portuguese(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        return translator;
    }
    return nullptr;
}

}  // namespace trevolan::report::gui
