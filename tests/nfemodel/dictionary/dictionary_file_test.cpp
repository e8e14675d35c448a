#include "nfemodel/dictionary/dictionary_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/dictionary/vlx_xml_data_set.h"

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
    std::filesystem::last_write_time(path, before + shift);
}

TEST(DictionaryFileTest, IsReadOnceAndAgainWhenItsSizeOrTimeChanges) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("dic.xml", Dictionary());
    const auto first = DictionaryFile::Shared(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(DictionaryFile::Shared(path), first) << "an unchanged file is not read again";

    Edit(folder, Dictionary("b_P02"), std::chrono::seconds(1));  // same size, later time
    const auto edited = DictionaryFile::Shared(path);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Parts().at(0).fields.at(1).name, "b_P02");
    EXPECT_EQ(first->Parts().at(0).fields.at(1).name, "a_P02") << "a held reading stays whole";

    Edit(folder, Dictionary("longer_P02"), {});  // same time, another size
    EXPECT_EQ(DictionaryFile::Shared(path)->Parts().at(0).fields.at(1).name, "longer_P02");

    EXPECT_EQ(DictionaryFile::Shared(folder.Write("broken.xml", "<d><P>")), nullptr);
}

// Records the hooks' calls, to show that they run for every object.
class RecordingDictionary : public TvlxXMLDataSet {
public:
    std::vector<std::string> created;
    std::vector<std::string> read;

protected:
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
        EXPECT_EQ(dictionary->created, (std::vector<std::string>{"handle", "a_P02"}));
        EXPECT_EQ(dictionary->read, dictionary->created);
    }

    EXPECT_NE(&first.FindDataSet("P"), &second.FindDataSet("P"));
    first.Incluir();
    second.Incluir();
    first.Campo("a_P02").SetValue("1");
    EXPECT_EQ(second.Campo("a_P02").Value(), "");
    EXPECT_EQ(first.GerarXmlRegistro(first.FindDataSet("P")), "<a>1</a>");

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
