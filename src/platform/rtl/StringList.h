#pragma once
// TStringList: an ordered list of text lines with name=value access.

#include <QStringList>

#include "platform/rtl/String.h"

class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    int Count() const { return int(lines_.size()); }
    // Index-addressed access raises EListError "List index out of bounds (%d)".
    const String& Strings(int index) const;
    void setStrings(int index, const String& value);
    const String& operator[](int index) const { return Strings(index); }

    int Add(const String& line);
    void Insert(int index, const String& line);
    void Delete(int index);
    void Clear() { lines_.clear(); }
    int IndexOf(const String& line) const; // case-insensitive, as the system compares; -1 if absent

    // name=value lines: Names(i) is the text before the first "=", Values(name) the text after
    // it on the first line whose name matches without regard to case ("" when none does).
    String Names(int index) const;
    String ValueFromIndex(int index) const;
    String Values(const String& name) const;
    void setValues(const String& name, const String& value);
    int IndexOfName(const String& name) const;

    // The lines joined, each followed by CR LF. Setting it splits at CR LF, lone CR or lone LF.
    String Text() const;
    void setText(const String& text);

    // Reads a text file: a byte-order mark selects UTF-8 or UTF-16 (either byte order), otherwise
    // the bytes are ANSI (1252). Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const String& fileName);
    // Writes the lines as ANSI text with CR LF. Raises EFCreateError when it cannot be written.
    void SaveToFile(const String& fileName) const;

    const QStringList& lines() const { return lines_; }

private:
    void checkIndex(int index) const;
    QStringList lines_;
};
