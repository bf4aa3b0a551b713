/*
 * Presents a provider's cursor as a recordset by buffering one row at a time. The constructor
 * fetches the first row and MoveNext overwrites it with the next, so eof_ reflects the latest
 * fetch. Field lookups call names() first, which checks that the recordset is open, and then
 * value(), which reads the buffer.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/Provider_p.h"
#include "platform/rtl/Exception.h"

namespace ado {

namespace detail {

void RaiseClosed() {
    throw EOleException(QStringLiteral("Operation is not allowed when the object is closed."));
}

void RaiseNoCurrentRecord() {
    throw EOleException(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                       "deleted. Requested operation requires a current record."));
}

} // namespace detail

namespace {

[[noreturn]] void RaiseNoSuchItem() {
    throw EOleException(QStringLiteral("Item cannot be found in the collection corresponding to "
                                       "the requested name or ordinal."));
}

} // namespace

Recordset::Recordset(std::shared_ptr<detail::Cursor> cursor) : cursor_(std::move(cursor)) {
    if (!cursor_)
        return;
    open_ = true;
    // A result without rows leaves the recordset open but already at its end.
    eof_ = !cursor_->Fetch(row_);
}

Recordset::~Recordset() {
    if (cursor_)
        cursor_->Release();
}

bool Recordset::Active() const {
    // The cursor is shared and can be released elsewhere while open_ is still true, so both are
    // checked.
    return open_ && cursor_ && !cursor_->Released();
}

void Recordset::requireOpen() const {
    if (!Active())
        detail::RaiseClosed();
}

bool Recordset::Eof() const {
    requireOpen();
    return eof_;
}

void Recordset::MoveNext() {
    requireOpen();
    if (eof_)
        detail::RaiseNoCurrentRecord();
    eof_ = !cursor_->Fetch(row_);
}

void Recordset::Close() {
    requireOpen();
    open_ = false;
    row_.clear();
    cursor_->Release();
}

const QStringList& Recordset::names() const {
    requireOpen();
    return cursor_->Names();
}

const OleVariant& Recordset::value(int index) const {
    // Checks only for the end; the field lookups have already passed the open check in names().
    if (eof_)
        detail::RaiseNoCurrentRecord();
    return row_.at(std::size_t(index));
}

int FieldCollection::Count() const {
    return int(owner_.names().size());
}

Field FieldCollection::Item(int index) const {
    const QStringList& names = owner_.names();
    if (index < 0 || index >= names.size())
        RaiseNoSuchItem();
    return Field{names[index], owner_.value(index)};
}

Field FieldCollection::Item(const String& name) const {
    const QStringList& names = owner_.names();
    // The first match wins: with columns "ID" and "id", either name gives index 0.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return Field{names[i], owner_.value(i)};
    RaiseNoSuchItem();
}

} // namespace ado
