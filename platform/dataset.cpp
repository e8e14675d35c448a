/*
 * Keeps records owned in storage_ and ordered by the pointer list all_, while the cursor walks
 * range_, which is all_, a bucket of index_ keyed by a detail's link values, or emptyRange_.
 * Writes go to buffer_ until Post files them into a record or Cancel drops them. Before the
 * current record changes, SettleDetails settles every detail level while details still see the old
 * master values; afterwards RefreshDetails makes each detail resolve its view again and go to its
 * first record. The insert and post hooks run inside BeginInsert and Post, and an exception from
 * them passes out to the caller.
 */
#include "platform/dataset.h"

#include <algorithm>

#include "platform/text.h"

namespace trevolan {

namespace {

// One shared empty string lets Value return a reference when there is no current record.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

bool IsEditing(DatasetState state) {
    return state == DatasetState::Insert || state == DatasetState::Edit;
}

// Joins several key values so that different splits of the same characters never collide.
void AppendKeyPart(std::string& key, const std::string& value) {
    // Each part is prefixed with its length: ("ab", "c") gives "2:ab1:c" and ("a", "bc") gives
    // "1:a2:bc".
    key += std::to_string(value.size());
    key += ':';
    key += value;
}

}  // namespace

Dataset::Dataset(std::string name) : name_(std::move(name)) {}

// Each detail is unlinked before this object goes, so none keeps a pointer to it; its view falls
// back to all of its records with the cursor on the first.
Dataset::~Dataset() {
    if (master_) master_->Detach(*this);
    for (Dataset* detail : details_) {
        detail->master_ = nullptr;
        detail->linkFields_.clear();
        detail->masterFieldIndexes_.clear();
        detail->detailFieldIndexes_.clear();
        detail->index_.clear();
        detail->indexValid_ = false;
        detail->ResolveRange();
        detail->position_ = 0;
        detail->SetFlagsOnRecord();
    }
}

void Dataset::Fail(std::string_view message) const {
    if (name_.empty()) throw EDatabaseError(std::string(message));
    throw EDatabaseError(name_ + ": " + std::string(message));
}

void Dataset::CheckActive() const {
    if (state_ == DatasetState::Inactive)
        Fail("Não é possível executar esta operação com o conjunto de dados fechado");
}

void Dataset::CheckEditing() const {
    if (!IsEditing(state_)) Fail("Conjunto de dados não está em modo de edição ou inclusão");
}

// ---- fields ----

Field& Dataset::AddField(std::string name, FieldKind kind, int size) {
    return AddField(std::make_unique<Field>(std::move(name), kind, size));
}

Field& Dataset::AddField(std::unique_ptr<Field> field) {
    if (Active()) Fail("Não é possível executar esta operação com o conjunto de dados aberto");
    // owner_ and index_ are set below, so a field joins at most one dataset through here and its
    // index is its column in every record and in buffer_.
    if (field->owner_) Fail("Campo '" + field->Name() + "' já pertence a um conjunto de dados");
    if (field->Kind() == FieldKind::String && field->Size() < 1) Fail("Tamanho de campo inválido");
    // One hash look-up both refuses a repeated name and files the new one.
    if (!fieldIndexByFoldedName_.try_emplace(LowerCase(field->Name()), FieldCount()).second)
        Fail("Nome de campo '" + field->Name() + "' repetido");
    field->index_ = FieldCount();
    field->owner_ = this;
    // Records kept across Close gain the new column empty.
    for (auto& record : storage_) record->values.emplace_back();
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field& Dataset::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        Fail("Índice de lista fora dos limites (" + std::to_string(index) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

const Field& Dataset::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        Fail("Índice de lista fora dos limites (" + std::to_string(index) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

std::vector<const Field*> Dataset::VisibleFields() const {
    std::vector<const Field*> visible;
    for (const auto& field : fields_)
        if (field->Visible()) visible.push_back(field.get());
    return visible;
}

int Dataset::FieldIndex(std::string_view name) const {
    return FieldIndexOfLowerCase(LowerCase(name));
}

int Dataset::FieldIndexOfLowerCase(const std::string& lowerCaseName) const {
    const auto found = fieldIndexByFoldedName_.find(lowerCaseName);
    return found == fieldIndexByFoldedName_.end() ? -1 : found->second;
}

Field* Dataset::FindField(std::string_view name) {
    const int index = FieldIndex(name);
    return index < 0 ? nullptr : fields_[static_cast<std::size_t>(index)].get();
}

Field& Dataset::FieldByName(std::string_view name) {
    Field* field = FindField(name);
    if (!field) Fail("Campo '" + std::string(name) + "' não encontrado");
    return *field;
}

// ---- values ----

Dataset::Record* Dataset::CurrentRecord() const {
    // position_ past the end of the view, as on an empty view or an empty detail bucket, means no
    // current record.
    if (state_ == DatasetState::Inactive || position_ >= range_->size()) return nullptr;
    return (*range_)[position_];
}

const std::string& Dataset::Value(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        Fail("Índice de lista fora dos limites (" + std::to_string(fieldIndex) + ")");
    const auto column = static_cast<std::size_t>(fieldIndex);
    // While editing, reads come from buffer_, so details that resolve their view during a master's
    // insert or edit see its pending values.
    if (IsEditing(state_)) return buffer_[column];
    const Record* record = CurrentRecord();
    return record ? record->values[column] : EmptyText();
}

const std::string& Dataset::FieldValue(std::string_view fieldName) const {
    const int index = FieldIndex(fieldName);
    if (index < 0) Fail("Campo '" + std::string(fieldName) + "' não encontrado");
    return Value(index);
}

void Dataset::SetValue(int fieldIndex, std::string_view value) {
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        Fail("Índice de lista fora dos limites (" + std::to_string(fieldIndex) + ")");
    CheckEditing();
    const auto column = static_cast<std::size_t>(fieldIndex);
    std::string fitted = fields_[column]->Fit(value);
    // Only a changed value of a column some detail links on refilters the details; the comparison
    // is on the fitted text, so rewriting the same text skips it.
    if (fitted != buffer_[column] && IsLinkSource(fieldIndex)) {
        // The details' view is about to change: their pending records belong to the old value.
        SettleDetails();
        buffer_[column] = std::move(fitted);
        modified_ = true;
        RefreshDetails();
        return;
    }
    buffer_[column] = std::move(fitted);
    modified_ = true;
}

void Dataset::SetFieldValue(std::string_view fieldName, std::string_view value) {
    SetValue(FieldByName(fieldName).Index(), value);
}

// ---- states ----

void Dataset::Open() {
    if (Active()) return;
    SettleDetails();
    state_ = DatasetState::Browse;
    ResolveRange();
    position_ = 0;
    bof_ = true;
    eof_ = range_->empty();
    RefreshDetails();
}

void Dataset::Close() {
    if (!Active()) return;
    // Closing cancels a pending record even when modified; the stored records stay for the next
    // Open.
    Cancel();
    SettleDetails();
    state_ = DatasetState::Inactive;
    position_ = 0;
    bof_ = eof_ = true;
    // An inactive master reads "" for every field, so its details then show the records whose link
    // values are empty.
    RefreshDetails();
}

void Dataset::Append() { BeginInsert(true); }

void Dataset::Insert() { BeginInsert(false); }

void Dataset::BeginInsert(bool append) {
    CheckActive();
    // A pending record of this dataset is posted or dropped before the before-insert hook sees it;
    // in Browse Settle does nothing, hence the separate SettleDetails.
    Settle();
    if (beforeInsert_) beforeInsert_(*this);
    SettleDetails();
    Record* current = CurrentRecord();
    // Kept for Cancel, which returns the cursor there, and for Post, as the fallback when the new
    // record is not in the resulting view.
    positionBeforeInsert_ = position_;
    // A null insertBefore_ means append, so Insert on an empty view appends too.
    insertBefore_ = append ? nullptr : current;
    editing_ = nullptr;
    buffer_.assign(fields_.size(), std::string());
    if (IsLinked()) {
        for (std::size_t i = 0; i < detailFieldIndexes_.size(); ++i) {
            const auto column = static_cast<std::size_t>(detailFieldIndexes_[i]);
            // The master's Value gives its pending buffer when it is itself inserting, so a nested
            // append takes link values not yet posted.
            buffer_[column] = fields_[column]->Fit(master_->Value(masterFieldIndexes_[i]));
        }
    }
    state_ = DatasetState::Insert;
    bof_ = eof_ = false;
    RefreshDetails();
    // What the after-insert hook writes (record numbers, keys) is not a caller's change.
    try {
        if (afterInsert_) afterInsert_(*this);
    } catch (...) {
        modified_ = false;
        throw;
    }
    modified_ = false;
}

void Dataset::Edit() {
    CheckActive();
    if (IsEditing(state_)) return;
    Record* current = CurrentRecord();
    if (!current) {
        Append();
        return;
    }
    editing_ = current;
    // The edit works on a copy, so Cancel leaves the record untouched.
    buffer_ = current->values;
    modified_ = false;
    state_ = DatasetState::Edit;
}

void Dataset::Post() {
    CheckEditing();
    if (beforePost_) beforePost_(*this);
    // The hook may have settled the record itself.
    if (!IsEditing(state_)) return;
    SettleDetails();
    // Computed before state_ changes: an insert falls back to where the cursor was, an edit to its
    // own position, used when the stored record is outside the new view, e.g. after its link
    // values changed.
    const std::size_t fallback = state_ == DatasetState::Insert ? positionBeforeInsert_ : position_;
    Record* stored = nullptr;
    if (state_ == DatasetState::Insert) {
        storage_.push_back(std::make_unique<Record>(Record{std::move(buffer_)}));
        stored = storage_.back().get();
        const auto before =
            insertBefore_ ? std::find(all_.begin(), all_.end(), insertBefore_) : all_.end();
        // A record placed in the middle of all_ may belong in the middle of its bucket, so the
        // index is rebuilt on the next ResolveRange.
        if (before != all_.end()) {
            all_.insert(before, stored);
            indexValid_ = false;
        } else {
            all_.push_back(stored);
            // The newest record goes last among the records of its key, so the view keeps
            // insertion order without a rebuild.
            if (IsLinked() && indexValid_) index_[DetailKey(stored->values)].push_back(stored);
        }
    } else {
        stored = editing_;
        // Changing link values moves the record to another bucket; the index is rebuilt lazily
        // rather than patched.
        if (IsLinked() && DetailKey(stored->values) != DetailKey(buffer_)) indexValid_ = false;
        stored->values = std::move(buffer_);
    }
    // Drop comes after buffer_ has been moved into the record and clears the insert and edit
    // pointers.
    Drop();
    state_ = DatasetState::Browse;
    ResolveRange();
    PlaceCursorOn(stored, fallback);
    RefreshDetails();
}

void Dataset::Cancel() {
    if (!IsEditing(state_)) return;
    SettleDetails();
    if (state_ == DatasetState::Insert) position_ = positionBeforeInsert_;
    Drop();
    state_ = DatasetState::Browse;
    // Clamped into a non-empty view; on an empty one position_ stays and CurrentRecord returns
    // null.
    if (!range_->empty()) position_ = std::min(position_, range_->size() - 1);
    SetFlagsOnRecord();
    RefreshDetails();
}

void Dataset::Drop() {
    buffer_.clear();
    editing_ = nullptr;
    insertBefore_ = nullptr;
    modified_ = false;
}

void Dataset::Settle() {
    if (!IsEditing(state_)) return;
    if (modified_)
        Post();
    else
        Cancel();
}

void Dataset::Delete() {
    CheckActive();
    if (state_ == DatasetState::Insert) {
        Cancel();
        return;
    }
    // In Edit the record being edited is removed and its pending changes are dropped.
    Record* doomed = state_ == DatasetState::Edit ? editing_ : CurrentRecord();
    if (!doomed) Fail("Não é possível executar esta operação com o conjunto de dados vazio");
    SettleDetails();
    Drop();
    state_ = DatasetState::Browse;
    // doomed->values still hold the stored values, not the dropped buffer, so the key finds the
    // bucket the record is filed under and the index stays valid.
    if (IsLinked() && indexValid_) {
        Range& bucket = index_[DetailKey(doomed->values)];
        bucket.erase(std::find(bucket.begin(), bucket.end(), doomed));
    }
    all_.erase(std::find(all_.begin(), all_.end(), doomed));
    // The record is destroyed only after every pointer to it has left all_ and index_.
    storage_.erase(std::find_if(storage_.begin(), storage_.end(),
                                [doomed](const auto& owned) { return owned.get() == doomed; }));
    ResolveRange();
    if (!range_->empty()) position_ = std::min(position_, range_->size() - 1);
    SetFlagsOnRecord();
    RefreshDetails();
}

// No CheckActive: Empty also works on an inactive dataset. An empty index matches the now empty
// record list, so it is marked valid.
void Dataset::Empty() {
    SettleDetails();
    Drop();
    if (Active()) state_ = DatasetState::Browse;
    all_.clear();
    index_.clear();
    indexValid_ = true;
    storage_.clear();
    ResolveRange();
    position_ = 0;
    bof_ = eof_ = true;
    RefreshDetails();
}

// ---- navigation ----

void Dataset::MoveTo(std::size_t position) {
    SettleDetails();
    position_ = position;
    RefreshDetails();
}

void Dataset::First() {
    CheckActive();
    Settle();
    MoveTo(0);
    bof_ = true;
    eof_ = range_->empty();
}

void Dataset::Last() {
    CheckActive();
    Settle();
    MoveTo(range_->empty() ? 0 : range_->size() - 1);
    bof_ = range_->empty();
    eof_ = true;
}

void Dataset::Next() {
    CheckActive();
    Settle();
    if (eof_) return;
    bof_ = false;
    if (position_ + 1 < range_->size())
        MoveTo(position_ + 1);
    else
        eof_ = true;
}

void Dataset::Prior() {
    CheckActive();
    Settle();
    if (bof_) return;
    eof_ = false;
    // On an empty view, or with position_ past the end, Prior only sets Bof.
    if (position_ > 0 && position_ < range_->size())
        MoveTo(position_ - 1);
    else
        bof_ = true;
}

int Dataset::RecordCount() const { return Active() ? static_cast<int>(range_->size()) : 0; }

int Dataset::RecNo() const {
    if (state_ == DatasetState::Insert) return 0;
    return CurrentRecord() ? static_cast<int>(position_) + 1 : 0;
}

void Dataset::SetRecNo(int recNo) {
    CheckActive();
    Settle();
    // The pending record is settled even when the position is then ignored.
    if (recNo < 1 || static_cast<std::size_t>(recNo) > range_->size()) return;
    MoveTo(static_cast<std::size_t>(recNo) - 1);
    bof_ = eof_ = false;
}

void Dataset::SetFlagsOnRecord() { bof_ = eof_ = range_->empty(); }

void Dataset::PlaceCursorOn(const Record* record, std::size_t fallback) {
    // A posted record is usually the last of its view; search from the back.
    const auto found = std::find(range_->rbegin(), range_->rend(), record);
    if (found != range_->rend())
        position_ = static_cast<std::size_t>(range_->rend() - found) - 1;
    else
        position_ = range_->empty() ? 0 : std::min(fallback, range_->size() - 1);
    SetFlagsOnRecord();
}

// ---- master/detail ----

void Dataset::SetMasterLink(Dataset& master, std::vector<LinkField> fields) {
    if (fields.empty()) Fail("O vínculo com a tabela mestre precisa de pelo menos um campo");
    // Walking the master's own chain of masters refuses this dataset as its own master or
    // ancestor.
    for (const Dataset* link = &master; link; link = link->master_)
        if (link == this) Fail("Vínculos de dados circulares não são permitidos");
    std::vector<int> masterIndexes;
    std::vector<int> detailIndexes;
    for (const LinkField& link : fields) {
        // Every name is resolved before anything changes, so a missing field raises with the
        // earlier link intact.
        masterIndexes.push_back(master.FieldByName(link.masterField).Index());
        detailIndexes.push_back(FieldByName(link.detailField).Index());
    }
    // The pending records here and below are settled under the old link, before the view changes.
    Settle();
    SettleDetails();
    if (master_) master_->Detach(*this);
    master_ = &master;
    master.details_.push_back(this);
    linkFields_ = std::move(fields);
    masterFieldIndexes_ = std::move(masterIndexes);
    detailFieldIndexes_ = std::move(detailIndexes);
    indexValid_ = false;
    ResolveRange();
    position_ = 0;
    bof_ = true;
    eof_ = range_->empty();
    RefreshDetails();
}

void Dataset::SetMasterLink(Dataset& master, std::string masterField, std::string detailField) {
    SetMasterLink(master, std::vector<LinkField>{{std::move(masterField), std::move(detailField)}});
}

void Dataset::ClearMasterLink() {
    if (!master_) return;
    Settle();
    SettleDetails();
    master_->Detach(*this);
    master_ = nullptr;
    linkFields_.clear();
    masterFieldIndexes_.clear();
    detailFieldIndexes_.clear();
    index_.clear();
    indexValid_ = false;
    ResolveRange();
    position_ = 0;
    bof_ = true;
    eof_ = range_->empty();
    RefreshDetails();
}

void Dataset::Detach(Dataset& detail) {
    details_.erase(std::remove(details_.begin(), details_.end(), &detail), details_.end());
}

bool Dataset::IsLinkSource(int fieldIndex) const {
    for (const Dataset* detail : details_)
        for (int index : detail->masterFieldIndexes_)
            if (index == fieldIndex) return true;
    return false;
}

std::string Dataset::DetailKey(const std::vector<std::string>& values) const {
    // DetailKey and MasterKey must encode alike: one field uses the raw value, as ResolveRange
    // looks up the master's raw value; several use AppendKeyPart in link order.
    if (detailFieldIndexes_.size() == 1)
        return values[static_cast<std::size_t>(detailFieldIndexes_[0])];
    std::string key;
    for (int index : detailFieldIndexes_)
        AppendKeyPart(key, values[static_cast<std::size_t>(index)]);
    return key;
}

std::string Dataset::MasterKey() const {
    std::string key;
    for (int index : masterFieldIndexes_) AppendKeyPart(key, master_->Value(index));
    return key;
}

void Dataset::RebuildIndex() {
    index_.clear();
    for (Record* record : all_) index_[DetailKey(record->values)].push_back(record);
    indexValid_ = true;
}

void Dataset::ResolveRange() {
    if (!IsLinked()) {
        range_ = &all_;
        return;
    }
    if (!indexValid_) RebuildIndex();
    // A one-field link looks the master's value up as it is, without building a key.
    const auto found = masterFieldIndexes_.size() == 1
                           ? index_.find(master_->Value(masterFieldIndexes_[0]))
                           : index_.find(MasterKey());
    // range_ always points at live storage: emptyRange_ when no bucket matches; bucket pointers
    // survive rehashing, and every index_.clear is followed by a ResolveRange.
    range_ = found == index_.end() ? &emptyRange_ : &found->second;
}

void Dataset::SettleDetails() {
    // Every level below settles too, since each of them is about to see a new master record.
    for (Dataset* detail : details_) {
        detail->Settle();
        detail->SettleDetails();
    }
}

void Dataset::RefreshDetails() {
    for (Dataset* detail : details_) detail->MasterChanged();
}

void Dataset::MasterChanged() {
    Settle();
    ResolveRange();
    // An inactive detail only re-points its view; cursor and flags wait for Open.
    if (!Active()) return;
    position_ = 0;
    bof_ = true;
    eof_ = range_->empty();
    RefreshDetails();
}

}  // namespace trevolan
