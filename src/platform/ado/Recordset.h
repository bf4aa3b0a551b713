#pragma once
// The rows a command returned, read forward from the first, as ADO's recordset gives them.

#include "platform/ado/OleVariant.h"

#include <memory>

namespace ado {

namespace detail {
class Cursor;
}

// One field of the current record: its name and its value at the time it was asked for.
struct Field {
    String Name;
    OleVariant Value;
};

class Recordset;

// The fields of a recordset's current record.
class FieldCollection {
public:
    explicit FieldCollection(const Recordset& owner) : owner_(owner) {}
    int Count() const;
    // The field at `index` or called `name` (letter case ignored). Raises EOleException: "Item
    // cannot be found in the collection corresponding to the requested name or ordinal." for
    // no such field, ADO's "no current record" message at the end, and "Operation is not
    // allowed when the object is closed." on a closed recordset.
    Field Item(int index) const;
    Field Item(const String& name) const;

private:
    const Recordset& owner_;
};

class Recordset {
public:
    // A recordset over `cursor`, on its first row; a closed one without a cursor (the result of
    // a command that returns no rows). Raises what the first fetch raises.
    explicit Recordset(std::shared_ptr<detail::Cursor> cursor);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // True while the recordset is open (its command returned rows and nobody closed it).
    bool Active() const;
    // True when there is no current record. Raises on a closed recordset.
    bool Eof() const;
    const FieldCollection& Fields() const { return fields_; }
    // Moves to the next record. Raises EOleException at the end or on a closed recordset.
    void MoveNext();
    // Releases the rows. Raises "Operation is not allowed when the object is closed." when it
    // is closed already (the connection's Close closes its recordsets too).
    void Close();

private:
    friend class FieldCollection;
    const QStringList& names() const;
    const OleVariant& value(int index) const;
    void requireOpen() const;

    std::shared_ptr<detail::Cursor> cursor_;
    std::vector<OleVariant> row_;
    bool eof_ = true;
    bool open_ = false;
    FieldCollection fields_{*this};
};

using RecordsetPtr = std::shared_ptr<Recordset>;

} // namespace ado
