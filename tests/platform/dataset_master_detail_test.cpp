/*
 * Exercises master/detail linking between datasets. A detail shows only the records whose link
 * fields equal the master's current values, in insertion order, and copies those values into each
 * record it appends. Moving the master, appending to it or rewriting its link field first settles
 * any pending detail. Settling posts the detail if a caller wrote to it and drops it otherwise,
 * and it cascades down every level. The fixture joins notes, items and batches through hidden
 * number keys, plus the visible note number that items copy. Column repositions the cursor it
 * reads, so it changes which detail range is current below it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"

namespace trevolan {
namespace {

using Texts = std::vector<std::string>;

// Every value of one field over the dataset's current view, leaving the cursor on the last.
Texts Column(Dataset& data, const std::string& field) {
    Texts values;
    for (data.First(); !data.Eof(); data.Next()) values.push_back(data.FieldValue(field));
    return values;
}

// Notes, their items and the items' batches, linked through hidden keys as the invoice reader
// links them, plus the visible note number that items take from their note.
class DatasetMasterDetailTest : public ::testing::Test {
protected:
    // All fields are added before Open because adding one to an open dataset throws. Items link on
    // two field pairs, so both NoteKey and nNF are copied from the note. Batches link on ItemKey
    // alone, so their visible Item has to be copied by hand in AddBatch.
    DatasetMasterDetailTest()
        : notes_("Dados"), items_("DadosItens"), batches_("DadosLotesMedicamento") {
        notes_.AddField("NoteKey", FieldKind::Number, 0).SetVisible(false);
        notes_.AddField("nNF", FieldKind::String, 255);
        items_.AddField("NoteKey", FieldKind::Number, 0).SetVisible(false);
        items_.AddField("ItemKey", FieldKind::Number, 0).SetVisible(false);
        items_.AddField("nNF", FieldKind::String, 255);
        items_.AddField("Item", FieldKind::String, 255);
        batches_.AddField("ItemKey", FieldKind::Number, 0).SetVisible(false);
        batches_.AddField("Item", FieldKind::String, 255);
        batches_.AddField("nLote", FieldKind::String, 255);
        for (Dataset* data : {&notes_, &items_, &batches_}) data->Open();
        items_.SetMasterLink(notes_, {{"NoteKey", "NoteKey"}, {"nNF", "nNF"}});
        batches_.SetMasterLink(items_, "ItemKey", "ItemKey");
    }

    // Leaves the note in Insert without posting it, so a test can either post it or add details
    // under a note that is still pending.
    void StartNote(const std::string& key, const std::string& number) {
        notes_.Append();
        notes_.SetFieldValue("NoteKey", key);
        notes_.SetFieldValue("nNF", number);
    }

    void AddItem(const std::string& item) {
        items_.Append();
        // ItemKey comes from one counter across all notes, so two notes that each have item "1"
        // still get keys 1 and 2. NoteKey and nNF are not set here because the link fills them on
        // Append.
        items_.SetFieldValue("ItemKey", std::to_string(++itemCount_));
        items_.SetFieldValue("Item", item);
        items_.Post();
    }

    void AddBatch(const std::string& lot) {
        batches_.Append();
        // Only Item is copied from the current item here, because the link fills ItemKey.
        batches_.SetFieldValue("Item", items_.FieldValue("Item"));
        batches_.SetFieldValue("nLote", lot);
        batches_.Post();
    }

    Dataset notes_;
    Dataset items_;
    Dataset batches_;
    int itemCount_ = 0;
};

TEST_F(DatasetMasterDetailTest, ADetailShowsTheRecordsOfTheMastersCurrentValueInInsertionOrder) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("1");
    AddItem("2");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("1");
    notes_.First();
    // Returning to note 1 shows its two items. Item 3 is then appended under note 1 because that
    // is the master's current record.
    EXPECT_EQ(items_.RecordCount(), 2);
    AddItem("3");

    notes_.First();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1", "2", "3"}));
    EXPECT_EQ(Column(items_, "nNF"), (Texts{"000000010", "000000010", "000000010"}));
    notes_.Next();
    EXPECT_EQ(items_.RecordCount(), 1);
    EXPECT_EQ(Column(items_, "nNF"), (Texts{"000000020"}));
    EXPECT_EQ(Column(items_, "NoteKey"), (Texts{"2"}));
}

TEST_F(DatasetMasterDetailTest, AnAppendedDetailTakesTheValueFromTheMastersPendingRecord) {
    StartNote("1", "000000010");
    // The note is still in Insert, yet the item takes its pending NoteKey and nNF.
    AddItem("1");
    EXPECT_EQ(notes_.State(), DatasetState::Insert);
    EXPECT_EQ(items_.RecordCount(), 1);
    EXPECT_EQ(items_.FieldValue("nNF"), "000000010");
    items_.Append();
    // The fresh append already holds the linked value, but it is not Modified and is not counted
    // until posted, so Cancel removes it and the count stays at 1.
    EXPECT_EQ(items_.FieldValue("NoteKey"), "1");
    EXPECT_FALSE(items_.Modified());
    EXPECT_EQ(items_.RecordCount(), 1);
    items_.Cancel();

    notes_.Post();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1"}));
}

TEST_F(DatasetMasterDetailTest, HiddenKeysKeepTheBatchesOfEqualItemNumbersInTwoNotesApart) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("1");
    AddBatch("L1");
    AddBatch("L2");
    StartNote("2", "000000020");
    notes_.Post();
    // Both notes have an item numbered "1", but their batches follow the hidden ItemKey (1 and 2),
    // not the visible Item, so they stay apart.
    AddItem("1");
    AddBatch("L3");

    notes_.First();
    EXPECT_EQ(Column(batches_, "nLote"), (Texts{"L1", "L2"}));
    notes_.Next();
    EXPECT_EQ(Column(batches_, "nLote"), (Texts{"L3"}));
    EXPECT_EQ(Column(batches_, "Item"), (Texts{"1"}));
}

TEST_F(DatasetMasterDetailTest,
       MovingTheMasterSettlesAPendingDetailAndMovesItToTheFirstOfTheNewRange) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("1");
    AddItem("2");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("1");

    notes_.First();
    items_.Next();
    EXPECT_EQ(items_.FieldValue("Item"), "2");
    // A pending detail that a caller wrote to is posted under its own master...
    items_.Append();
    items_.SetFieldValue("Item", "3");
    // SetFieldValue marked the pending item as written, so moving the note posts it under note 1.
    // The view then shows note 2's range with the cursor on its first record.
    notes_.Next();
    EXPECT_EQ(items_.State(), DatasetState::Browse);
    EXPECT_TRUE(items_.Bof());
    EXPECT_EQ(items_.FieldValue("nNF"), "000000020");
    // ...and one that nobody wrote to is dropped.
    items_.Append();
    // This append under note 2 was never written to, so it is dropped. Note 2 keeps one item while
    // note 1 now shows the posted item 3.
    notes_.Prior();
    EXPECT_EQ(items_.RecNo(), 1);
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1", "2", "3"}));
    notes_.Next();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1"}));
}

TEST_F(DatasetMasterDetailTest, StartingASecondMasterWhileADetailIsPendingKeepsTheDetail) {
    // Document-model style: record numbers and the master key come from the after-insert hooks.
    Dataset imports("DI");
    imports.AddField("handle", FieldKind::String, 10).SetVisible(false);
    imports.AddField("nDI", FieldKind::String, 12);
    Dataset additions("ADI");
    additions.AddField("handle", FieldKind::String, 10).SetVisible(false);
    additions.AddField("DIKey", FieldKind::String, 10).SetVisible(false);
    additions.AddField("nAdicao", FieldKind::String, 3);
    imports.Open();
    additions.Open();
    // The link runs from the master's handle to the detail's DIKey. The after-insert hooks number
    // each record and copy the master's current handle into DIKey.
    additions.SetMasterLink(imports, "handle", "DIKey");
    int importCount = 0;
    int additionCount = 0;
    imports.SetAfterInsert(
        [&](Dataset& data) { data.SetFieldValue("handle", std::to_string(++importCount)); });
    additions.SetAfterInsert([&](Dataset& data) {
        data.SetFieldValue("handle", std::to_string(++additionCount));
        data.SetFieldValue("DIKey", imports.FieldValue("handle"));
    });

    imports.Append();
    imports.SetFieldValue("nDI", "DI-A");
    additions.Append();
    EXPECT_EQ(additions.FieldValue("DIKey"), "1");
    additions.SetFieldValue("nAdicao", "001");
    // Appending the second import first settles addition 001 under handle 1. The new import then
    // gets handle 2, which no addition carries yet, so the detail view is empty.
    imports.Append();
    EXPECT_EQ(additions.State(), DatasetState::Browse);
    EXPECT_EQ(additions.RecordCount(), 0);
    imports.SetFieldValue("nDI", "DI-B");
    additions.Append();
    additions.SetFieldValue("nAdicao", "002");

    EXPECT_EQ(Column(imports, "nDI"), (Texts{"DI-A", "DI-B"}));
    imports.First();
    EXPECT_EQ(Column(additions, "nAdicao"), (Texts{"001"}));
    imports.Next();
    EXPECT_EQ(Column(additions, "nAdicao"), (Texts{"002"}));
    EXPECT_EQ(Column(additions, "DIKey"), (Texts{"2"}));
}

TEST_F(DatasetMasterDetailTest, WritingTheMastersLinkFieldSettlesDetailsAndRefilters) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("1");
    StartNote("2", "000000020");
    notes_.Post();
    notes_.First();
    notes_.Edit();
    items_.Append();
    items_.SetFieldValue("Item", "2");
    // The pending item belongs to the old value and is posted under it.
    notes_.SetFieldValue("NoteKey", "3");
    EXPECT_EQ(items_.State(), DatasetState::Browse);
    EXPECT_EQ(items_.RecordCount(), 0);
    // Setting the key back to 1 refilters to both items: the one posted before and the one just
    // settled under key 1.
    notes_.SetFieldValue("NoteKey", "1");
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1", "2"}));
    // Cancel restores key 1, the same value set last, so the range still holds two items.
    notes_.Cancel();
    EXPECT_EQ(items_.RecordCount(), 2);
}

TEST_F(DatasetMasterDetailTest, SettlingCascadesThroughEveryLevel) {
    StartNote("1", "000000010");
    items_.Append();
    items_.SetFieldValue("ItemKey", "1");
    items_.SetFieldValue("Item", "1");
    batches_.Append();
    batches_.SetFieldValue("nLote", "L1");
    // Appending note 2 settles the pending note together with its pending item and batch. All
    // three were written to, so all three are posted.
    StartNote("2", "000000020");
    EXPECT_EQ(items_.State(), DatasetState::Browse);
    EXPECT_EQ(batches_.State(), DatasetState::Browse);
    notes_.First();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"1"}));
    EXPECT_EQ(Column(batches_, "nLote"), (Texts{"L1"}));
    EXPECT_EQ(notes_.RecordCount(), 2);

    // A batch pending under an item that is not pending itself is kept when the note moves.
    batches_.Append();
    batches_.SetFieldValue("nLote", "L2");
    // The item above L2 is already stored, so only the batch is pending. Settling posts L2 under
    // that item before note 2's range, which has no batches, is shown.
    notes_.Next();
    EXPECT_EQ(batches_.State(), DatasetState::Browse);
    EXPECT_EQ(batches_.RecordCount(), 0);
    notes_.First();
    EXPECT_EQ(Column(batches_, "nLote"), (Texts{"L1", "L2"}));
}

TEST_F(DatasetMasterDetailTest, AFailingDetailPostStopsTheMasterFromMoving) {
    StartNote("1", "000000010");
    notes_.Post();
    StartNote("2", "000000020");
    notes_.Post();
    notes_.First();
    items_.SetBeforePost([](Dataset& data) {
        // This hook makes settling the item fail when ItemKey is empty, and the item below leaves
        // ItemKey unset.
        if (data.FieldValue("ItemKey").empty()) throw EDatabaseError("ItemKey deve ser preenchido");
    });
    items_.Append();
    items_.SetFieldValue("Item", "1");
    // The failed settle leaves the master on note 1 and the item pending with its values.
    // Appending to the master fails for the same reason.
    EXPECT_THROW(notes_.Next(), EDatabaseError);
    EXPECT_EQ(notes_.FieldValue("NoteKey"), "1");
    EXPECT_EQ(items_.State(), DatasetState::Insert);
    EXPECT_EQ(items_.FieldValue("Item"), "1");
    EXPECT_THROW(notes_.Append(), EDatabaseError);
    EXPECT_EQ(notes_.State(), DatasetState::Browse);
    // Once ItemKey is filled, the settle succeeds and the master can move.
    items_.SetFieldValue("ItemKey", "1");
    notes_.Next();
    notes_.First();
    EXPECT_EQ(items_.RecordCount(), 1);
}

TEST_F(DatasetMasterDetailTest, EmptyRemovesEveryRecordOfEveryRangeAndKeepsTheLinks) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("1");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("1");
    // Emptying all three datasets leaves the links in place, as the items added under notes 3 and
    // 4 below show.
    for (Dataset* data : {&notes_, &batches_, &items_}) data->Empty();
    notes_.First();
    EXPECT_EQ(items_.RecordCount(), 0);
    // Emptying only the details removes the records under every master, not just the current one.
    StartNote("3", "000000030");
    notes_.Post();
    AddItem("1");
    StartNote("4", "000000040");
    notes_.Post();
    AddItem("1");
    items_.Empty();
    notes_.First();
    EXPECT_EQ(items_.RecordCount(), 0);
    // Item 7, added after the detail-only Empty, links to note 3 and does not appear under note 4.
    AddItem("7");
    notes_.Next();
    EXPECT_EQ(items_.RecordCount(), 0);
    notes_.First();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"7"}));
    EXPECT_EQ(Column(items_, "nNF"), (Texts{"000000030"}));
}

TEST_F(DatasetMasterDetailTest, EditingADetailsKeyMovesItToTheOtherRangeInInsertionOrder) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("a");
    AddItem("b");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("c");
    notes_.First();
    // Rewriting both link fields and posting moves item "a" out of note 1's range.
    items_.Edit();
    items_.SetFieldValue("NoteKey", "2");
    items_.SetFieldValue("nNF", "000000020");
    items_.Post();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"b"}));
    notes_.Next();
    // In note 2's range the records keep insertion order, so "a" comes before "c".
    EXPECT_EQ(Column(items_, "Item"), (Texts{"a", "c"}));
    items_.First();
    items_.Delete();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"c"}));
}

TEST_F(DatasetMasterDetailTest, DeletingOrLeavingTheMasterRecordRefiltersItsDetails) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("a");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("b");
    notes_.First();
    // Deleting the current note refilters items to the note that becomes current. Deleting the
    // last note leaves an empty view whose reads give empty text, and closing the master keeps it
    // empty.
    notes_.Delete();
    EXPECT_EQ(Column(items_, "Item"), (Texts{"b"}));
    notes_.Delete();
    EXPECT_EQ(items_.RecordCount(), 0);
    EXPECT_EQ(items_.FieldValue("Item"), "");
    notes_.Close();
    EXPECT_EQ(items_.RecordCount(), 0);
}

TEST_F(DatasetMasterDetailTest, LinksCanBeClearedAndRejectCyclesAndMissingFields) {
    StartNote("1", "000000010");
    notes_.Post();
    AddItem("a");
    StartNote("2", "000000020");
    notes_.Post();
    AddItem("b");
    // Linking notes under batches would close the cycle notes to items to batches to notes, so it
    // throws. A missing field or an empty field list also throws, and a failed call keeps the
    // existing link.
    EXPECT_THROW(notes_.SetMasterLink(batches_, "ItemKey", "NoteKey"), EDatabaseError);
    EXPECT_THROW(batches_.SetMasterLink(items_, "Missing", "ItemKey"), EDatabaseError);
    EXPECT_THROW(batches_.SetMasterLink(items_, std::vector<LinkField>{}), EDatabaseError);
    EXPECT_EQ(batches_.Master(), &items_);

    // Without a link, every item of both notes shows. Relinking by NoteKey alone gives a one-pair
    // link and refilters to the master's current record, note 2.
    items_.ClearMasterLink();
    EXPECT_EQ(items_.Master(), nullptr);
    EXPECT_EQ(Column(items_, "Item"), (Texts{"a", "b"}));
    items_.SetMasterLink(notes_, "NoteKey", "NoteKey");
    EXPECT_EQ(items_.MasterLinkFields().size(), 1u);
    EXPECT_EQ(Column(items_, "Item"), (Texts{"b"}));
}

TEST(DatasetLifetimeTest, ADetailOutlivingItsMasterShowsEveryRecord) {
    Dataset detail("Detail");
    detail.AddField("Key", FieldKind::String, 10);
    detail.Open();
    {
        Dataset master("Master");
        master.AddField("Key", FieldKind::String, 10);
        master.Open();
        // The link is set before any master record exists, so each detail append takes the key of
        // the master record posted just before it.
        detail.SetMasterLink(master, "Key", "Key");
        for (const char* key : {"1", "2"}) {
            master.Append();
            master.SetFieldValue("Key", key);
            master.Post();
            detail.Append();
            detail.Post();
        }
        // With the master on key 2, the view holds only the second detail.
        EXPECT_EQ(detail.RecordCount(), 1);
    }
    // Destroying the master drops the link, and the detail then shows every record in insertion
    // order.
    EXPECT_EQ(detail.Master(), nullptr);
    EXPECT_EQ(Column(detail, "Key"), (Texts{"1", "2"}));
}

}  // namespace
}  // namespace trevolan
