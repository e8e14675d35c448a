#include "viewer/gui/p_zur_aruza.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

#include <clocale>

#include "platform/exception.h"
#include "report/gui/gui_application.h"
#include "report/gui/qt_front_end.h"
#include "viewer/dm_actions.h"
#include "viewer/gui/action_guard.h"
#include "viewer/gui/frm_bemvindo.h"
#include "viewer/gui/frm_zur_aruza.h"
#include "viewer/gui/url_opener.h"
#include "viewer/gui/viewer_artwork.h"
#include "viewer/viewer_settings.h"
#include "viewer/viewer_user_folder.h"

namespace trevolan::viewer {

void StartUp(TFrmZurAruza& form, UrlOpener& urlOpener, const std::string& userFolder,
             const std::vector<std::string>& arguments) {
    ViewerSettings settings(userFolder);
    if (settings.ReadWelcome()) {
        settings.WriteWelcome(true);
        TFrmbemvindo welcome(settings, urlOpener);
        welcome.exec();
    }
    if (arguments.empty()) return;
    const QString fileName = QString::fromStdString(arguments.front());
    RunGuarded(
        [&form, &fileName] {
            if (!QFileInfo(fileName).isFile()) {
                throw Exception("Arquivo não encontrado: " + fileName.toStdString());
            }
            form.OpenNfe(fileName);
        },
        FailureBox::Information);
}

int RunZurAruza(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt's own dialogs speak Portuguese, as the rest of the program does, whatever the locale.
    QLocale::setDefault(report::gui::GuiApplication::Portuguese());
    // Boxes take their title from here. No display name: Qt would append it to every title.
    QCoreApplication::setApplicationName(QStringLiteral("Ruvadidaru de Danfes"));
    QApplication::setWindowIcon(ViewerArtwork::Icon(ViewerArtwork::IconKind::Welcome));
    // QApplication set the process locale from the user's; numbers are read and written in the
    // C way whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    report::gui::QtFrontEnd::Install();

    TDmActions dmActions;
    DesktopUrlOpener urlOpener;
    const std::string userFolder = ViewerUserFolder();
    TFrmZurAruza form(dmActions, userFolder, urlOpener);
    // Read after QApplication took its own options (-platform, -style, ...) out.
    std::vector<std::string> arguments;
    const QStringList given = QCoreApplication::arguments();
    for (qsizetype index = 1; index < given.size(); ++index) {
        arguments.push_back(given[index].toStdString());
    }
    StartUp(form, urlOpener, userFolder, arguments);
    form.showMaximized();
    return application.exec();
}

}  // namespace trevolan::viewer
