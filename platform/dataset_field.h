#pragma once

#include <string>
#include <string_view>

namespace trevolan {

class Dataset;

enum class FieldKind {
    String,  // holds at most Size() code points; a longer value is cut silently when written
    Number,  // a number kept as its text, stored whole
    Memo,    // a long text stored whole; Size() is only the declared size
};

// One column of a Dataset. The dataset owns its fields; a field reads and writes the dataset's
// current record. Classes that carry more attributes (hints, allowed values) derive from it.
class Field {
public:
    // A String field needs a size of at least 1 (checked when it is added to a dataset).
    Field(std::string name, FieldKind kind, int size);
    virtual ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& Name() const { return name_; }
    FieldKind Kind() const { return kind_; }
    int Size() const { return size_; }

    // Not enforced by the dataset: the before-post hook of the owner decides what it means.
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }

    // Invisible fields (hidden keys, record numbers) take part in links and reads like any
    // other, but are left out of Dataset::VisibleFields(). Fields are visible by default.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

    // The name when no label was set.
    const std::string& DisplayLabel() const;
    void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }

    // Position in the owning dataset (0-based); meaningful once the field was added.
    int Index() const { return index_; }
    // Null until the field is added to a dataset.
    Dataset* Owner() const { return owner_; }

    // The current record's value; "" when the dataset has no current record.
    const std::string& Value() const;
    // Raises EDatabaseError unless the dataset is in insert or edit state.
    void SetValue(std::string_view value);

    // The value as it would be stored: String fields cut to Size() code points.
    std::string Fit(std::string_view value) const;

private:
    friend class Dataset;

    std::string name_;
    FieldKind kind_;
    int size_;
    bool required_ = false;
    bool visible_ = true;
    std::string displayLabel_;
    int index_ = -1;
    Dataset* owner_ = nullptr;
};

}  // namespace trevolan
