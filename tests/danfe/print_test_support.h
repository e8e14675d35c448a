#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "danfe/print_rb.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exception_log.h"
#include "platform/user_interface.h"
#include "report/document/document.h"
#include "report/front_end.h"
#include "report/report.h"

// Helpers of the tests of the DANFE object, the report driver and the viewer-side DANFE:
// recorders standing in for the devices, the windows and the message boxes, the small templates
// of tests/danfe/templates, and the exception log of a folder of the test's own.
namespace trevolan::testing {

inline std::string DanfeTemplate(const std::string& name) {
    return SourceFolder() + "tests/danfe/templates/" + name;
}

// The texts of every page, one text run per line.
inline std::string DocumentText(const report::Document& document) {
    std::string text;
    for (const report::Page& page : document.Pages()) {
        for (const report::DisplayItem& item : page.items) {
            if (const auto* run = std::get_if<report::TextRun>(&item)) {
                text += run->text + "\n";
            }
        }
    }
    return text;
}

// The widths in pixels of the pictures the document shows, in page order.
inline std::vector<int> PictureWidths(const report::Document& document) {
    std::vector<int> widths;
    for (const report::Page& page : document.Pages()) {
        for (const report::DisplayItem& item : page.items) {
            if (const auto* image = std::get_if<report::Image>(&item)) {
                widths.push_back(image->image ? image->image->WidthPixels() : 0);
            }
        }
    }
    return widths;
}

// Records what each output asked of the report, and the document it would have produced.
class RecordingOutput : public TvlxPrintRB::ReportOutput {
public:
    enum class Kind { Print, Designer };
    struct Call {
        Kind kind;
        report::OutputSettings settings;
        std::shared_ptr<const report::Document> document;
    };

    void Print(report::Report& report) override {
        if (failure) throw std::runtime_error(*failure);
        calls.push_back({Kind::Print, report.Output(), report.Render()});
    }
    void ShowDesigner(report::Report& report) override {
        calls.push_back({Kind::Designer, report.Output(), nullptr});
    }

    const Call& Only() const {
        if (calls.size() != 1) throw std::runtime_error("expected exactly one output");
        return calls.front();
    }

    std::vector<Call> calls;
    // Set: Print fails with this text.
    std::optional<std::string> failure;
};

// The message boxes shown and the folder and save questions asked; the answers are given by the
// test.
class RecordingUserInterface : public UserInterface {
public:
    struct Box {
        std::string kind;
        std::string text;
        bool operator==(const Box&) const = default;
    };

    RecordingUserInterface() { SetUserInterface(this); }
    ~RecordingUserInterface() override { SetUserInterface(nullptr); }

    void ShowInformation(const std::string& text) override {
        boxes.push_back({"information", text});
    }
    void ShowError(const std::string& text, const std::string& detail) override {
        boxes.push_back({"error", text});
        details.push_back(detail);
    }
    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override {
        saveQuestions.push_back({title, defaultName, filter});
        return saveAnswer;
    }
    std::optional<std::string> AskFolder(const std::string&) override {
        ++folderQuestions;
        return folderAnswer;
    }

    struct SaveQuestion {
        std::string title;
        std::string defaultName;
        std::string filter;
        bool operator==(const SaveQuestion&) const = default;
    };

    std::vector<Box> boxes;
    // The detail of each error box, in order.
    std::vector<std::string> details;
    int folderQuestions = 0;
    std::optional<std::string> folderAnswer;
    // The save dialogs asked for and the file the test answers (none: cancelled).
    std::vector<SaveQuestion> saveQuestions;
    std::optional<std::string> saveAnswer;
};

// The windows of the report engine, registered while the object lives: the preview records the
// copies and the pages it was given, the designer how often it was opened.
class RecordingFrontEnd : public report::FrontEnd {
public:
    struct Preview {
        int copies = 0;
        std::size_t pageCount = 0;
        std::string text;
    };

    RecordingFrontEnd() { report::RegisterFrontEnd(this); }
    ~RecordingFrontEnd() override { report::RegisterFrontEnd(nullptr); }

    void ShowPreview(report::Report& report,
                     std::shared_ptr<const report::Document> document) override {
        previews.push_back(
            {report.Output().copies, document->PageCount(), DocumentText(*document)});
    }
    void ShowDesigner(report::Report&) override { ++designers; }

    std::vector<Preview> previews;
    int designers = 0;
};

// The lines of the exception log of the current program folder.
inline std::vector<std::string> ExceptionLogLines() {
    return NonEmptyLines(ReadFile(ExceptionLogFileName()));
}

// Every test runs with its own program folder, which holds the exception log, and with the
// recording windows and message boxes unregistered unless the test makes them.
class PrintTest : public ::testing::Test {
protected:
    PrintTest() : programFolder_(folder_.Path()) {}

    const std::string& Folder() const { return folder_.Path(); }
    // Writes a file into the test's folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }

    // Name=value lines joined with CR LF.
    static std::string Params(std::initializer_list<std::string> lines) {
        std::string text;
        for (const std::string& line : lines) {
            if (!text.empty()) text += "\r\n";
            text += line;
        }
        return text;
    }

    // The authorised note of the fixture kit (layout 2.00, protocol, tpAmb 2) once per test run.
    static const NFeFixture& Note() {
        static const NFeFixture note = MakeSignedNFe(NoteOptions());
        return note;
    }
    static NFeFixtureOptions NoteOptions() {
        NFeFixtureOptions options;
        options.itemCount = 3;
        return options;
    }

private:
    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_;
};

}  // namespace trevolan::testing
