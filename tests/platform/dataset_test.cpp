/*
 * Covers one dataset's own rules. These are field lookup by name without case and by index, string
 * fields cut to their size in code points, reads with no current record, and the Insert or Edit
 * state that writes need. Posting, cancelling, hooks, navigation, deletion and emptying are
 * covered too. A pending record is settled by navigation or by another Append: it is posted if a
 * caller wrote to it and dropped otherwise. A before-post hook that throws blocks both Post and
 * settling. The fixture opens a four-field table, and its helpers append one code at a time and
 * read every code in order.
 */
#include "platform/dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace trevolan {
namespace {

// A small open table: "Codigo" (string 5), "Nome" (string 20), "Obs" (memo), "Qtde" (number).
class DatasetTest : public ::testing::Test {
protected:
    DatasetTest() : table_("Tabela") {
        table_.AddField("Codigo", FieldKind::String, 5);
        table_.AddField("Nome", FieldKind::String, 20);
        table_.AddField("Obs", FieldKind::Memo, 10);
        table_.AddField("Qtde", FieldKind::Number, 0);
        table_.Open();
    }

    void AddRecord(const std::string& codigo) {
        table_.Append();
        table_.SetFieldValue("Codigo", codigo);
        table_.Post();
    }

    std::vector<std::string> Codes() {
        std::vector<std::string> codes;
        for (table_.First(); !table_.Eof(); table_.Next())
            codes.push_back(table_.FieldValue("Codigo"));
        return codes;
    }

    Dataset table_;
};

using Texts = std::vector<std::string>;

TEST_F(DatasetTest, FieldsAreFoundByNameIgnoringCaseAndByIndex) {
    EXPECT_EQ(table_.FieldCount(), 4);
    EXPECT_EQ(table_.FieldIndex("codigo"), 0);
    EXPECT_EQ(table_.FieldIndex("NOME"), 1);
    EXPECT_EQ(table_.FieldIndex("Missing"), -1);
    EXPECT_EQ(table_.FindField("missing"), nullptr);
    EXPECT_EQ(&table_.FieldByName("qtde"), &table_.Fields(3));
    EXPECT_EQ(table_.Fields(2).Index(), 2);
    EXPECT_EQ(table_.Fields(2).Owner(), &table_);
    try {
        table_.FieldByName("Missing");
        FAIL() << "no exception";
    } catch (const EDatabaseError& error) {
        // The error text is the dataset name, a colon and the missing field name in quotes.
        EXPECT_EQ(error.Message(), "Tabela: Campo 'Missing' não encontrado");
    }
    EXPECT_THROW(table_.FieldValue("Missing"), EDatabaseError);
    // Index 4 is one past the last of the four fields, so it throws, as does -1.
    EXPECT_THROW(table_.Value(4), EDatabaseError);
    EXPECT_THROW(table_.Value(-1), EDatabaseError);
}

TEST_F(DatasetTest, DisplayLabelFallsBackToTheNameAndHiddenFieldsAreNotListedAsVisible) {
    Dataset data("Dados");
    Field& key = data.AddField("NoteKey", FieldKind::Number, 0);
    key.SetVisible(false);
    Field& number = data.AddField("nNF", FieldKind::String, 255);
    EXPECT_EQ(number.DisplayLabel(), "nNF");
    number.SetDisplayLabel("Número");
    EXPECT_EQ(number.DisplayLabel(), "Número");
    EXPECT_FALSE(number.Required());
    EXPECT_TRUE(number.Visible());

    // VisibleFields keeps only fields whose Visible flag is set, so the hidden NoteKey is left
    // out.
    const std::vector<const Field*> visible = data.VisibleFields();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->Name(), "nNF");
    // A hidden field is still read and written like any other.
    data.Open();
    data.Append();
    data.SetFieldValue("notekey", "7");
    // key.Index() is 0 because indexes follow AddField order.
    EXPECT_EQ(data.Value(key.Index()), "7");
}

TEST(DatasetDefinitionTest, RejectsBadFieldDefinitions) {
    Dataset data("Dados");
    data.AddField("nNF", FieldKind::String, 255);
    // Names collide regardless of case, so "NNF" duplicates "nNF". A string field needs a size
    // above zero, while a memo accepts size 0.
    EXPECT_THROW(data.AddField("NNF", FieldKind::String, 10), EDatabaseError);
    EXPECT_THROW(data.AddField("Vazio", FieldKind::String, 0), EDatabaseError);
    data.AddField("Texto", FieldKind::Memo, 0);
    data.Open();
    try {
        data.AddField("Late", FieldKind::String, 10);
        FAIL() << "no exception";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(),
                  "Dados: Não é possível executar esta operação com o conjunto de dados aberto");
    }
}

TEST_F(DatasetTest, StringValuesAreCutToTheSizeInCodePoints) {
    struct Case {
        const char* field;
        std::string written;
        std::string stored;
    };
    std::string accented300;
    for (int i = 0; i < 300; ++i) accented300 += "é";
    // Sizes count code points, not bytes: "ação ótima" cut to five keeps "ação " (seven bytes).
    // Three hundred two-byte characters cut to Nome's 20 leave 40 bytes. Memo and number fields
    // are not cut, despite the memo's size of 10.
    const Case cases[] = {
        {"Codigo", "abcdefgh", "abcde"},
        {"Codigo", "ação ótima", "ação "},
        {"Codigo", "ããããã", "ããããã"},
        {"Codigo", "", ""},
        {"Nome", accented300, accented300.substr(0, 20 * 2)},
        {"Obs", "memo longer than ten characters, kept whole",
         "memo longer than ten characters, kept whole"},
        {"Qtde", "12345678901234567890", "12345678901234567890"},
    };
    table_.Append();
    for (const Case& c : cases) {
        table_.SetFieldValue(c.field, c.written);
        EXPECT_EQ(table_.FieldValue(c.field), c.stored) << c.field << " <- " << c.written;
        EXPECT_TRUE(IsValidUtf8(table_.FieldValue(c.field)));
    }

    Dataset wide("Dados");
    wide.AddField("ObsContribuinte", FieldKind::String, 255);
    wide.Open();
    wide.Append();
    // Writing through the Field and posting cuts the same way, from 300 characters to 255, without
    // splitting a character.
    wide.Fields(0).SetValue(accented300);
    wide.Post();
    EXPECT_EQ(CodePointCount(wide.Fields(0).Value()), 255u);
    EXPECT_TRUE(IsValidUtf8(wide.Fields(0).Value()));
}

TEST_F(DatasetTest, ReadingWithNoCurrentRecordGivesEmptyText) {
    EXPECT_EQ(table_.FieldValue("Codigo"), "");
    EXPECT_EQ(table_.Fields(0).Value(), "");
    // With no record, RecNo is 0 and Bof and Eof are both true.
    EXPECT_EQ(table_.RecNo(), 0);
    EXPECT_TRUE(table_.Bof());
    EXPECT_TRUE(table_.Eof());

    AddRecord("A");
    // Close hides the posted record and Open shows it again, so closing does not discard stored
    // records.
    table_.Close();
    EXPECT_EQ(table_.State(), DatasetState::Inactive);
    EXPECT_EQ(table_.FieldValue("Codigo"), "");
    EXPECT_EQ(table_.RecordCount(), 0);
    table_.Open();
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");

    Field unowned("Solto", FieldKind::String, 10);
    EXPECT_EQ(unowned.Value(), "");
    // A Field that was never added to a dataset reads as empty but throws when written.
    EXPECT_THROW(unowned.SetValue("x"), EDatabaseError);
}

TEST_F(DatasetTest, WritingOutsideInsertOrEditRaises) {
    AddRecord("A");
    const auto expectNotEditing = [](Dataset& data, const std::function<void()>& action) {
        try {
            action();
            FAIL() << "no exception";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Message(),
                      data.Name() + ": Conjunto de dados não está em modo de edição ou inclusão");
        }
    };
    expectNotEditing(table_, [&] { table_.SetFieldValue("Codigo", "B"); });
    expectNotEditing(table_, [&] { table_.Fields(0).SetValue("B"); });
    expectNotEditing(table_, [&] { table_.Post(); });
    table_.Close();
    expectNotEditing(table_, [&] { table_.SetValue(0, "B"); });
    // A closed dataset also rejects Append and navigation, with a different message from the one
    // checked above.
    EXPECT_THROW(table_.Append(), EDatabaseError);
    EXPECT_THROW(table_.First(), EDatabaseError);
    table_.Open();
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");
}

TEST_F(DatasetTest, PostKeepsTheCursorOnThePostedRecordAndCountsOnlyPostedRecords) {
    AddRecord("A");
    AddRecord("B");
    table_.Append();
    EXPECT_EQ(table_.State(), DatasetState::Insert);
    EXPECT_EQ(table_.RecordCount(), 2);
    // The pending record is not counted and has RecNo 0 until Post makes it record 3 at the end.
    EXPECT_EQ(table_.RecNo(), 0);
    table_.SetFieldValue("Codigo", "C");
    table_.Post();
    EXPECT_EQ(table_.State(), DatasetState::Browse);
    EXPECT_EQ(table_.RecordCount(), 3);
    EXPECT_EQ(table_.RecNo(), 3);
    EXPECT_EQ(table_.FieldValue("Codigo"), "C");
    EXPECT_EQ(Codes(), (Texts{"A", "B", "C"}));
}

TEST_F(DatasetTest, CancelDropsAnInsertAndRestoresAnEdit) {
    AddRecord("A");
    AddRecord("B");
    table_.First();
    table_.Append();
    table_.SetFieldValue("Codigo", "X");
    // Cancelling an append returns the cursor to the record that was current before it, "A".
    table_.Cancel();
    EXPECT_EQ(table_.State(), DatasetState::Browse);
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");
    EXPECT_EQ(table_.RecordCount(), 2);

    table_.Edit();
    EXPECT_EQ(table_.State(), DatasetState::Edit);
    table_.SetFieldValue("Codigo", "Z");
    EXPECT_EQ(table_.FieldValue("Codigo"), "Z");
    // Cancel on an edit puts the stored value back.
    table_.Cancel();
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");

    table_.Edit();
    table_.SetFieldValue("Codigo", "Z");
    table_.Post();
    EXPECT_EQ(Codes(), (Texts{"Z", "B"}));
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetBehavesAsAppend) {
    int inserts = 0;
    table_.SetAfterInsert([&](Dataset&) { ++inserts; });
    // With no records, Edit starts an insert and runs the after-insert hook. With a record, Edit
    // edits and the hook does not run.
    table_.Edit();
    EXPECT_EQ(table_.State(), DatasetState::Insert);
    EXPECT_EQ(inserts, 1);
    table_.SetFieldValue("Codigo", "A");
    table_.Post();
    table_.Edit();
    EXPECT_EQ(table_.State(), DatasetState::Edit);
    EXPECT_EQ(inserts, 1);
}

TEST_F(DatasetTest, HooksRunInOrderAndOnlyACallersWriteMarksTheRecordModified) {
    std::vector<std::string> calls;
    int handle = 0;
    table_.SetBeforeInsert([&](Dataset& data) {
        calls.push_back(data.State() == DatasetState::Browse ? "before-insert in browse"
                                                             : "before-insert pending");
    });
    table_.SetAfterInsert([&](Dataset& data) {
        calls.push_back("after-insert");
        data.SetFieldValue("Qtde", std::to_string(++handle));
    });
    table_.SetBeforePost([&](Dataset&) { calls.push_back("before-post"); });

    table_.Append();
    // The after-insert hook's own write to Qtde does not count as a caller's write, so the record
    // stays unmodified.
    EXPECT_FALSE(table_.Modified());
    EXPECT_EQ(table_.FieldValue("Qtde"), "1");
    // Nobody wrote to it: settling (here by the next Append) drops it.
    table_.Append();
    EXPECT_EQ(table_.RecordCount(), 0);
    table_.SetFieldValue("Codigo", "A");
    EXPECT_TRUE(table_.Modified());
    // Written by a caller: settling posts it.
    table_.First();
    EXPECT_EQ(table_.State(), DatasetState::Browse);
    EXPECT_EQ(table_.RecordCount(), 1);
    // Qtde reads 2 because the dropped first record already used handle 1.
    EXPECT_EQ(table_.FieldValue("Qtde"), "2");

    // The pending record is settled before the before-insert hook runs.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"before-insert in browse", "after-insert",
                                        "before-insert in browse", "after-insert", "before-post"}));

    // An explicit Post stores the record whether or not it was modified.
    table_.Append();
    table_.Post();
    EXPECT_EQ(table_.RecordCount(), 2);
}

TEST_F(DatasetTest, ABeforeInsertHookMayCancelThePendingRecord) {
    table_.SetBeforeInsert([](Dataset& data) { data.Cancel(); });
    table_.Append();
    table_.SetFieldValue("Codigo", "A");
    // Settling posts the written "A" before the hook runs, so the hook's Cancel finds nothing
    // pending. Append still ends in Insert with one stored record.
    table_.Append();
    EXPECT_EQ(table_.State(), DatasetState::Insert);
    EXPECT_EQ(table_.RecordCount(), 1);
}

TEST_F(DatasetTest, AThrowingBeforePostHookLeavesTheRecordPendingWithItsValues) {
    table_.SetBeforePost([](Dataset& data) {
        if (data.FieldValue("Nome").empty()) throw EDatabaseError("Nome deve ser preenchido");
    });
    table_.Append();
    table_.SetFieldValue("Codigo", "A");
    // The throwing hook stops the Post, and the record stays in Insert, unstored, with its written
    // values.
    EXPECT_THROW(table_.Post(), EDatabaseError);
    EXPECT_EQ(table_.State(), DatasetState::Insert);
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");
    EXPECT_EQ(table_.RecordCount(), 0);
    // Settling a modified record posts it, so navigation fails the same way.
    EXPECT_THROW(table_.First(), EDatabaseError);
    EXPECT_EQ(table_.State(), DatasetState::Insert);

    table_.SetFieldValue("Nome", "Nome");
    table_.Post();
    EXPECT_EQ(table_.RecordCount(), 1);

    table_.Edit();
    table_.SetFieldValue("Nome", "");
    // A failing Post during an edit keeps the Edit state, and Cancel restores the stored Nome.
    EXPECT_THROW(table_.Post(), EDatabaseError);
    EXPECT_EQ(table_.State(), DatasetState::Edit);
    table_.Cancel();
    EXPECT_EQ(table_.FieldValue("Nome"), "Nome");
}

TEST_F(DatasetTest, NavigationFollowsTheClassLibraryBofAndEofRules) {
    AddRecord("A");
    AddRecord("B");
    AddRecord("C");
    table_.First();
    EXPECT_TRUE(table_.Bof());
    EXPECT_FALSE(table_.Eof());
    EXPECT_EQ(table_.RecNo(), 1);
    table_.Next();
    EXPECT_FALSE(table_.Bof());
    EXPECT_EQ(table_.FieldValue("Codigo"), "B");
    table_.Next();
    table_.Next();
    // Eof turns true only after a Next that finds no further record, and the cursor stays on C.
    // Bof behaves the same way at A.
    EXPECT_TRUE(table_.Eof());
    EXPECT_EQ(table_.FieldValue("Codigo"), "C");
    table_.Prior();
    EXPECT_FALSE(table_.Eof());
    EXPECT_EQ(table_.FieldValue("Codigo"), "B");
    table_.Prior();
    table_.Prior();
    EXPECT_TRUE(table_.Bof());
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");
    // Last sets Eof at once, and SetRecNo past the count leaves the cursor where it was.
    table_.Last();
    EXPECT_TRUE(table_.Eof());
    EXPECT_EQ(table_.RecNo(), 3);
    table_.SetRecNo(2);
    EXPECT_EQ(table_.FieldValue("Codigo"), "B");
    table_.SetRecNo(9);
    EXPECT_EQ(table_.FieldValue("Codigo"), "B");
}

TEST_F(DatasetTest, InsertPlacesTheRecordBeforeTheCurrentOne) {
    AddRecord("A");
    AddRecord("C");
    table_.Last();
    // Insert places the new record before the current one, C, and Post leaves the cursor on it as
    // record 2.
    table_.Insert();
    table_.SetFieldValue("Codigo", "B");
    table_.Post();
    EXPECT_EQ(table_.RecNo(), 2);
    EXPECT_EQ(Codes(), (Texts{"A", "B", "C"}));
}

TEST_F(DatasetTest, DeleteRemovesTheCurrentRecordAndCancelsAnInsert) {
    AddRecord("A");
    AddRecord("B");
    AddRecord("C");
    table_.SetRecNo(2);
    // Deleting moves the cursor to the following record, or to the previous one when the deleted
    // record was last. Delete during an insert only cancels it, and Delete on an empty dataset
    // throws.
    table_.Delete();
    EXPECT_EQ(table_.FieldValue("Codigo"), "C");
    table_.Delete();
    EXPECT_EQ(table_.FieldValue("Codigo"), "A");
    table_.Append();
    table_.SetFieldValue("Codigo", "X");
    table_.Delete();
    EXPECT_EQ(table_.State(), DatasetState::Browse);
    EXPECT_EQ(Codes(), (Texts{"A"}));
    table_.Delete();
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_THROW(table_.Delete(), EDatabaseError);
}

TEST_F(DatasetTest, EmptyRemovesRecordsAndDropsThePendingOne) {
    AddRecord("A");
    table_.Append();
    table_.SetFieldValue("Codigo", "B");
    // Empty keeps the field definitions and drops the pending, written "B" instead of posting it.
    table_.Empty();
    EXPECT_EQ(table_.State(), DatasetState::Browse);
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_EQ(table_.FieldCount(), 4);
    AddRecord("C");
    EXPECT_EQ(Codes(), (Texts{"C"}));
}

}  // namespace
}  // namespace trevolan
