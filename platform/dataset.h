#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dataset_error.h"
#include "platform/dataset_field.h"

namespace trevolan {

enum class DatasetState { Inactive, Browse, Insert, Edit };

// One pair of a master/detail link: the detail shows the records whose detailField equals the
// master's current masterField, and a record appended to the detail takes that value.
struct LinkField {
    std::string masterField;
    std::string detailField;
};

// An in-memory table of text values with a cursor, in the manner of the class library's client
// dataset: field definitions, insert/edit/browse states, hooks, and master/detail links.
//
// Records and values
//   Every value is a UTF-8 string; "" stands for null. Records keep insertion order (Append adds
//   at the end, Insert before the current record). Reads go through a field index computed once
//   (FieldIndex, Value(int)); reading by name folds case and looks the name up in a table.
//   Reading with no current record (inactive, empty view) gives "". Writing outside insert/edit
//   raises EDatabaseError "<name>: Conjunto de dados não está em modo de edição ou inclusão";
//   there is no automatic Edit.
//
// States
//   A new dataset is Inactive: add fields, then Open() (the client dataset's CreateDataSet).
//   Append/Insert: settle the pending record (below), run the before-insert hook, start an empty
//   buffer with the master's link values, enter Insert, run the after-insert hook. Values written
//   before the after-insert hook returns (link values, record numbers) do not make the record
//   "modified"; only a caller's later write does.
//   Post: runs the before-post hook (a throw leaves the record pending with its values), stores
//   the record, enters Browse with the cursor on it. Post outside insert/edit raises.
//   Cancel: drops the insert, or the changes of the edit. Edit on an empty view behaves as Append.
//   Settling (before navigation, Append/Insert, and in details when their master moves): a
//   pending record that was modified is posted, otherwise it is dropped.
//
// Views and the cursor
//   Without a master the view is every record. A detail's view is the records whose link fields
//   equal the master's current values (taken from the master's pending buffer while the master is
//   in Insert or Edit), in insertion order. The view is an index kept by the dataset, never a
//   copy of the data. A link may pair several fields (a hidden key plus a visible number, so
//   equal numbers in different masters stay apart): the view matches all of them and an appended
//   record takes all of them. RecordCount counts the view without an unposted insert. Bof and
//   Eof follow the class library: First sets Bof, Last sets Eof, Next on the last record sets Eof
//   and stays there.
//   When a master's current record changes (navigation, Append/Insert, Post, Cancel, Delete,
//   Empty, Open/Close) or a caller writes one of its link fields with a different value, every
//   detail, at every level below, first settles its pending record (while the master still
//   shows the old record, so a pending detail is never lost) and then moves to the first record
//   of its new view.
//
// Readers such as the report engine drive the dataset's own cursor (First/Next/Eof, RecNo and
// SetRecNo to come back to a record) rather than iterate with cursors of their own: moving the
// master's cursor is what refilters its details, exactly as a subreport over a detail needs.
// A reader must not leave a record pending; navigation settles it.
//
// Not thread-safe: one thread uses a set of linked datasets at a time. Datasets are neither
// copied nor moved; a detail and its master keep pointers to each other until either goes.
class Dataset {
public:
    using Hook = std::function<void(Dataset&)>;

    explicit Dataset(std::string name);
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& Name() const { return name_; }

    // Fields: add while inactive. Raises on a duplicate name (case ignored), a String field with
    // a size below 1, a field that already belongs to a dataset, or an open dataset.
    Field& AddField(std::string name, FieldKind kind, int size);
    Field& AddField(std::unique_ptr<Field> field);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int index);
    const Field& Fields(int index) const;
    // Visible fields in field order.
    std::vector<const Field*> VisibleFields() const;
    // Case-insensitive; -1 when there is no such field.
    int FieldIndex(std::string_view name) const;
    // The same for a name already folded with LowerCase, so that a caller looking one name up in
    // many datasets folds it once.
    int FieldIndexOfLowerCase(const std::string& lowerCaseName) const;
    Field* FindField(std::string_view name);
    // Raises EDatabaseError "<name>: Campo '<field>' não encontrado".
    Field& FieldByName(std::string_view name);

    void Open();
    // Drops a pending change and leaves the records in place; Open shows them again.
    void Close();
    bool Active() const { return state_ != DatasetState::Inactive; }
    DatasetState State() const { return state_; }

    // Values of the current record (the pending buffer in Insert and Edit).
    const std::string& Value(int fieldIndex) const;
    // Raises when there is no such field.
    const std::string& FieldValue(std::string_view fieldName) const;
    void SetValue(int fieldIndex, std::string_view value);
    void SetFieldValue(std::string_view fieldName, std::string_view value);
    // A caller wrote a field since the pending record started (see States above).
    bool Modified() const { return modified_; }

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    // In Insert it cancels; otherwise removes the current record (raises on an empty view).
    void Delete();
    // Removes every record, whatever the view, and drops a pending change without hooks;
    // fields, links and hooks stay.
    void Empty();
    // Posts a modified pending record, drops an unmodified one; nothing in Browse.
    void Settle();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based position in the view; 0 with no current record and in Insert.
    int RecNo() const;
    // Moves to the given 1-based position; a position outside the view is ignored.
    void SetRecNo(int recNo);

    // Links this dataset as a detail of master (replacing an earlier link). Raises when a field
    // is missing, the list is empty, or the link would make a cycle.
    void SetMasterLink(Dataset& master, std::vector<LinkField> fields);
    void SetMasterLink(Dataset& master, std::string masterField, std::string detailField);
    void ClearMasterLink();
    Dataset* Master() const { return master_; }
    const std::vector<LinkField>& MasterLinkFields() const { return linkFields_; }

    void SetBeforeInsert(Hook hook) { beforeInsert_ = std::move(hook); }
    void SetAfterInsert(Hook hook) { afterInsert_ = std::move(hook); }
    void SetBeforePost(Hook hook) { beforePost_ = std::move(hook); }

private:
    struct Record {
        std::vector<std::string> values;
    };
    using Range = std::vector<Record*>;

    [[noreturn]] void Fail(std::string_view message) const;
    void CheckActive() const;
    void CheckEditing() const;
    Record* CurrentRecord() const;
    bool IsLinked() const { return master_ != nullptr; }
    bool IsLinkSource(int fieldIndex) const;
    std::string DetailKey(const std::vector<std::string>& values) const;
    std::string MasterKey() const;
    void RebuildIndex();
    void ResolveRange();
    void PlaceCursorOn(const Record* record, std::size_t fallback);
    void SetFlagsOnRecord();
    void BeginInsert(bool append);
    void Store();
    void Drop();
    void MoveTo(std::size_t position);
    void SettleDetails();
    void RefreshDetails();
    void MasterChanged();
    void Detach(Dataset& detail);

    std::string name_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::unordered_map<std::string, int> fieldIndexByFoldedName_;

    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::unique_ptr<Record>> storage_;
    Range all_;
    const Range* range_ = &all_;
    std::size_t position_ = 0;
    bool bof_ = true;
    bool eof_ = true;

    std::vector<std::string> buffer_;
    Record* editing_ = nullptr;
    Record* insertBefore_ = nullptr;
    std::size_t positionBeforeInsert_ = 0;
    bool modified_ = false;

    Dataset* master_ = nullptr;
    std::vector<LinkField> linkFields_;
    std::vector<int> masterFieldIndexes_;
    std::vector<int> detailFieldIndexes_;
    std::vector<Dataset*> details_;
    std::unordered_map<std::string, Range> index_;
    bool indexValid_ = false;
    Range emptyRange_;

    Hook beforeInsert_;
    Hook afterInsert_;
    Hook beforePost_;
};

}  // namespace trevolan
