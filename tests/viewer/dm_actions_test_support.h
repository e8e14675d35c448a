#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "danfe/print_test_support.h"
#include "viewer/dm_actions.h"

// The data module's tests: a program folder of the test's own, the message boxes and dialogs
// recorded, and DANFE objects whose output is recorded instead of printed.
namespace trevolan::testing {

class DmActionsTest : public PrintTest {
protected:
    DmActionsTest()
        : dm_([this] {
              auto viewer = std::make_unique<TvlxNFeDanfeViewer>();
              viewer->SetOutput(output_);
              ++viewersMade_;
              return viewer;
          }) {}

    // The repository's DANFE templates of the version folder ("vm30", "vm40") in the program
    // folder.
    void InstallTemplates(const std::string& versionFolder) const {
        const std::filesystem::path target = Folder() + "Templates/" + versionFolder + "/Danfe";
        std::filesystem::create_directories(target);
        std::filesystem::copy(SourceFolder() + "data/Templates/" + versionFolder + "/Danfe", target,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    std::string TemplateIn(const std::string& versionFolder, const std::string& name) const {
        return Folder() + "Templates/" + versionFolder + "/Danfe/" + name;
    }
    std::string WriteNote(const std::string& name, const NFeFixtureOptions& options) const {
        return WriteFile(name, MakeSignedNFe(options).xml);
    }

    RecordingUserInterface userInterface_;
    RecordingOutput output_;
    int viewersMade_ = 0;
    TDmActions dm_;
};

}  // namespace trevolan::testing
