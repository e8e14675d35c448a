/*
 * Tests DictionaryFile::Shared, which hands out one parsed reading per dictionary path. It reads
 * the file again when its size or modification time changes, when a rewrite left those times as
 * they were, or when a copy restored them on a settled file; an unparseable file gives null.
 * Earlier readings stay whole for whoever holds them, and readings for folders no longer used are
 * let go. TvlxXMLDataSet objects loaded from one file still build their own parts, even from
 * several threads at once.
 */
#include "nfemodel/dictionary/dictionary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/converters/nfe_converter.h"
#include "nfemodel/dictionary/vlx_xml_data_set.h"
#include "nfemodel/rec_text_fixture.h"
#include "platform/file_io.h"

namespace trevolan {
namespace {

// The name of the second field is replaced by the tests; both spellings have the same length.
std::string Dictionary(const std::string& secondField = "a_P02") {
    return "<d><P><campos><campo nome=\"handle\" tamanho=\"10\" visible=\"n\"/>"
           "<campo nome=\"" +
           secondField +
           "\" tamanho=\"5\" visible=\"s\" tpnode=\"elemento\"/></campos><vinculo/></P></d>";
}

// Rewrites the file and moves its modification time, as an edit a second later would.
void Edit(const testing::TemporaryFolder& folder, const std::string& text,
          std::filesystem::file_time_type::duration shift) {
    const std::string path = folder.Path() + "dic.xml";
    const auto before = std::filesystem::last_write_time(path);
    folder.Write("dic.xml", text);
    // The shift is applied to the time the file had before the write. One second gives a later
    // time, while an empty shift restores the old time, so only size or content can reveal the
    // edit.
    std::filesystem::last_write_time(path, before + shift);
}

TEST(DictionaryFileTest, IsReadOnceAndAgainWhenItsSizeOrTimeChanges) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("dic.xml", Dictionary());
    const auto first = DictionaryFile::Shared(path);
    ASSERT_TRUE(first);
    // An unchanged file gives back the very same reading, compared by pointer.
    EXPECT_EQ(DictionaryFile::Shared(path), first) << "an unchanged file is not read again";

    // a_P02 and b_P02 have the same length, so only the later time reveals this edit.
    Edit(folder, Dictionary("b_P02"), std::chrono::seconds(1));  // same size, later time
    const auto edited = DictionaryFile::Shared(path);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Parts().at(0).fields.at(1).name, "b_P02");
    EXPECT_EQ(first->Parts().at(0).fields.at(1).name, "a_P02") << "a held reading stays whole";

    Edit(folder, Dictionary("longer_P02"), {});  // same time, another size
    EXPECT_EQ(DictionaryFile::Shared(path)->Parts().at(0).fields.at(1).name, "longer_P02");

    // Text that does not parse yields null rather than an exception.
    EXPECT_EQ(DictionaryFile::Shared(folder.Write("broken.xml", "<d><P>")), nullptr);
}

std::string ShippedDictionary() {
    return testing::ReadFile(testing::SourceFolder() +
                             "data/Templates/vm40/Conversor/NFeDataSets.xml");
}

// A note whose issuer has a name and a trade name (record C, positions 2 and 3).
std::string NoteWithTradeName() {
    std::string note = testing::RecNote200(1);
    const std::string issuer = "C|Emitente Ltda||";
    // The issuer starts with an empty trade name. Putting Fantasia at position 3 lets name and
    // trade name show which dictionary mapping was applied.
    note.replace(note.find(issuer), issuer.size(), "C|Emitente Ltda|Fantasia|");
    return note;
}

std::string ConvertNote(TvlxNFeConverter& converter, const std::string& templates) {
    // The templates folder is set on every call, so each conversion looks up the dictionary under
    // the folder passed.
    converter.SetDiretorioTemplates(templates);
    return converter.ConvertToXml(NoteWithTradeName(), "", TLayoutConvKind::lkTXTRec,
                                  TVersaoEsquema::pl_006j);
}

TEST(DictionaryFileTest, AConversionUsesTheDictionaryAsReplacedWithTheSameSizeAndTime) {
    const std::string shipped = ShippedDictionary();
    std::string swapped = shipped;
    // The three replacements swap the record positions of two issuer fields through a placeholder:
    // C=2 becomes C=#, C=3 becomes C=2, then C=# becomes C=3. All spellings share one length, so
    // the file keeps its size.
    for (const auto& [from, to] :
         {std::pair{"rec=\"C=2\"", "rec=\"C=#\""}, std::pair{"rec=\"C=3\"", "rec=\"C=2\""},
          std::pair{"rec=\"C=#\"", "rec=\"C=3\""}}) {
        const std::size_t at = swapped.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        swapped.replace(at, std::string_view(from).size(), to);
    }
    const std::string asShipped = "<xNome>Emitente Ltda</xNome><xFant>Fantasia</xFant>";
    const std::string asSwapped = "<xNome>Fantasia</xNome><xFant>Emitente Ltda</xFant>";

    using testing::TimeKeepingCopy;
    // Each way rewrites the file and puts back its modification time, either in place or by
    // renaming a new file over the old one.
    for (TimeKeepingCopy how : {TimeKeepingCopy::InPlace, TimeKeepingCopy::ByRename}) {
        SCOPED_TRACE(how == TimeKeepingCopy::InPlace ? "cp -p" : "rsync -t");
        testing::TemporaryFolder templates;
        const std::string path = templates.Write("Conversor/NFeDataSets.xml", shipped);
        const auto time = std::filesystem::last_write_time(path);
        TvlxNFeConverter converter;
        EXPECT_NE(ConvertNote(converter, templates.Path()).find(asShipped), std::string::npos);

        // Size and time are asserted unchanged, so only the content can lead the converter to the
        // swapped mapping.
        ASSERT_TRUE(testing::PutKeepingTheTime(path, swapped, how));
        ASSERT_EQ(std::filesystem::file_size(path), shipped.size());
        ASSERT_EQ(std::filesystem::last_write_time(path), time);
        EXPECT_NE(ConvertNote(converter, templates.Path()).find(asSwapped), std::string::npos);

        ASSERT_TRUE(testing::PutKeepingTheTime(path, shipped, how));
        EXPECT_NE(ConvertNote(converter, templates.Path()).find(asShipped), std::string::npos);
    }
}

TEST(DictionaryFileTest, FoldersThatComeAndGoAreLetGoWhileTheOneInUseIsReadOnce) {
    const std::string shipped = ShippedDictionary();
    testing::TemporaryFolder inUse;
    const std::string inUsePath = inUse.Write("Conversor/NFeDataSets.xml", shipped);
    TvlxNFeConverter converter;
    ConvertNote(converter, inUse.Path());
    const auto inUseFile = DictionaryFile::Shared(inUsePath);
    const long residentBefore = testing::ResidentKilobytes();

    // Weak pointers show whether a reading is still held, without keeping it alive.
    std::vector<std::weak_ptr<const DictionaryFile>> passing;
    for (int folder = 0; folder < 300; ++folder) {
        testing::TemporaryFolder templates;
        const std::string path = templates.Write("Conversor/NFeDataSets.xml", shipped);
        ConvertNote(converter, templates.Path());
        passing.push_back(DictionaryFile::Shared(path));
        // Converting with the folder in use between the passing ones keeps it in use while 300
        // others come and go.
        ConvertNote(converter, inUse.Path());
    }

    EXPECT_EQ(DictionaryFile::Shared(inUsePath), inUseFile) << "read again";
    const auto kept = std::count_if(passing.begin(), passing.end(),
                                    [](const auto& file) { return !file.expired(); });
    // At most 16 readings of passing folders may remain alive. Resident memory may grow by under
    // 40 MiB, a limit checked only when freed memory is not quarantined.
    EXPECT_LE(kept, 16);
    if (!testing::FreedMemoryIsQuarantined()) {
        EXPECT_LT(testing::ResidentKilobytes() - residentBefore, 40 * 1024);
    }
}

// A rewrite right after a reading can fall within the same tick of the file system's clock
// (where the kernel stamps files with its coarse clock), which leaves the file's times as they
// were.
TEST(DictionaryFileTest, IsReadAgainWhenRewrittenAtOnceWithTheSameSizeAndTime) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("dic.xml", Dictionary());
    // Each name is written right after a reading, with the time put back. Returning to a_P02 shows
    // that a change back to earlier content is also seen.
    for (const char* name : {"b_P02", "a_P02", "c_P02"}) {
        ASSERT_TRUE(DictionaryFile::Shared(path));
        Edit(folder, Dictionary(name), {});
        EXPECT_EQ(DictionaryFile::Shared(path)->Parts().at(0).fields.at(1).name, name);
    }
}

// Once the last change of a file is older than the file system's clock tick, the kept reading
// is trusted on its stamp alone, without comparing bytes; a copy that puts back the old size
// and modification time still moves the status-change time, so the file is read again.
TEST(DictionaryFileTest, ASettledDictionaryReplacedWithItsSizeAndTimeIsReadAgain) {
    using testing::TimeKeepingCopy;
    testing::TemporaryFolder folder;
    const std::vector<std::pair<TimeKeepingCopy, std::string>> copies = {
        {TimeKeepingCopy::InPlace, folder.Write("in-place.xml", Dictionary())},
        {TimeKeepingCopy::ByRename, folder.Write("renamed.xml", Dictionary())}};
    // The settle time is the product's own; waited out once for both files.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 200 milliseconds and fails once 30 seconds have passed without both files
    // settled.
    while (!std::all_of(copies.begin(), copies.end(),
                        [](const auto& copy) { return FileVersionOf(copy.second).settled; })) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the files never settled";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (const auto& [how, path] : copies) {
        SCOPED_TRACE(how == TimeKeepingCopy::InPlace ? "cp -p" : "rsync -t");
        const auto first = DictionaryFile::Shared(path);
        ASSERT_TRUE(first);
        EXPECT_EQ(DictionaryFile::Shared(path), first) << "a settled file is not read again";
        const auto size = std::filesystem::file_size(path);
        const auto time = std::filesystem::last_write_time(path);

        ASSERT_TRUE(testing::PutKeepingTheTime(path, Dictionary("b_P02"), how));
        // These assertions rule out size and modification time as the cause of the new reading.
        ASSERT_EQ(std::filesystem::file_size(path), size);
        ASSERT_EQ(std::filesystem::last_write_time(path), time);
        EXPECT_EQ(DictionaryFile::Shared(path)->Parts().at(0).fields.at(1).name, "b_P02");
    }
}

// Records the hooks' calls, to show that they run for every object.
class RecordingDictionary : public TvlxXMLDataSet {
public:
    std::vector<std::string> created;
    std::vector<std::string> read;

protected:
    // Both hooks record the field name and then defer to the base class, so loading behaves as in
    // the base while the calls are counted.
    std::unique_ptr<TXmlField> CriarCampo(std::string aNome, int aTamanho) override {
        created.push_back(aNome);
        return TvlxXMLDataSet::CriarCampo(std::move(aNome), aTamanho);
    }
    void LerAtributosCampo(TXmlField& aField, const XmlNode& aElement) override {
        read.push_back(aElement.GetAttribute("nome"));
        TvlxXMLDataSet::LerAtributosCampo(aField, aElement);
    }
};

TEST(DictionaryFileTest, ObjectsSharingAFileBuildTheirOwnParts) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("dic.xml", Dictionary());
    RecordingDictionary first;
    RecordingDictionary second;
    first.SetXMLDicionario(path);
    second.SetXMLDicionario(path);
    for (const RecordingDictionary* dictionary : {&first, &second}) {
        // Each object ran both hooks for both fields, so a second object of an already read file
        // still builds its own fields.
        EXPECT_EQ(dictionary->created, (std::vector<std::string>{"handle", "a_P02"}));
        EXPECT_EQ(dictionary->read, dictionary->created);
    }

    // Each object has its own part P and its own values.
    EXPECT_NE(&first.FindDataSet("P"), &second.FindDataSet("P"));
    first.Incluir();
    second.Incluir();
    first.Campo("a_P02").SetValue("1");
    EXPECT_EQ(second.Campo("a_P02").Value(), "");
    // The hidden handle field is left out, and field a_P02 is written as element a.
    EXPECT_EQ(first.GerarXmlRegistro(first.FindDataSet("P")), "<a>1</a>");

    // After the edit, a new object sees b_P02. The first keeps the fields it loaded, so asking it
    // for b_P02 throws.
    Edit(folder, Dictionary("b_P02"), std::chrono::seconds(1));
    TvlxXMLDataSet third;
    third.SetXMLDicionario(path);
    EXPECT_EQ(third.Campo("b_P02").Name(), "b_P02");
    EXPECT_EQ(first.Campo("a_P02").Value(), "1") << "a loaded object keeps its parts";
    EXPECT_THROW(first.Campo("b_P02"), EvlxDataSetFieldNotFoundException);
}

TEST(DictionaryFileTest, ThreadsLoadAndFillObjectsOfOneFileAtOnce) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("dic.xml", Dictionary());
    std::vector<std::string> written(4);
    std::vector<std::thread> threads;
    // Four threads each build, fill and write 20 objects from the same path. Each thread writes
    // only its own slot of written, and the slots are read after every join.
    for (std::size_t thread = 0; thread < written.size(); ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 20; ++round) {
                TvlxXMLDataSet dictionary;
                dictionary.SetXMLDicionario(path);
                dictionary.Incluir();
                dictionary.Campo("a_P02").SetValue(std::to_string(thread));
                written[thread] = dictionary.GerarXmlRegistro(dictionary.FindDataSet("P"));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t thread = 0; thread < written.size(); ++thread)
        EXPECT_EQ(written[thread], "<a>" + std::to_string(thread) + "</a>");
}

}  // namespace
}  // namespace trevolan
