#pragma once
// TStrings: the interface of an ordered list of text lines with name=value access; storage is
// left to descendants (TStringList). Index-addressed access raises EListError "List index out
// of bounds (%d)".

#include "platform/rtl/Persistent.h"

class TStrings : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
public:
    explicit TStrings(QObject* parent = nullptr) : TPersistent(parent) {}
    ~TStrings() override;

    virtual int Count() const = 0;
    virtual const String& Strings(int index) const = 0;
    virtual void setStrings(int index, const String& value) = 0;
    const String& operator[](int index) const { return Strings(index); }

    virtual int Add(const String& line);                    // at the end; returns its index
    virtual void Insert(int index, const String& line) = 0; // 0..count
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    void AddStrings(const TStrings& lines);
    int IndexOf(const String& line) const; // case-insensitive, as the system compares; -1 if absent

    // name=value lines: Names(i) is the text before the first "=", Values(name) the text after
    // it on the first line whose name matches without regard to case ("" when none does).
    // setValues replaces that line, adds one, or with an empty value deletes it.
    String Names(int index) const;
    String ValueFromIndex(int index) const;
    String Values(const String& name) const;
    void setValues(const String& name, const String& value);
    int IndexOfName(const String& name) const;

    // The lines joined, each followed by CR LF. Setting it splits at CR LF, lone CR or lone LF.
    String Text() const;
    void setText(const String& text);

    // Reads a text file as rtl::DecodeText decodes it. Raises EFOpenError when the file cannot be
    // read.
    void LoadFromFile(const String& fileName);
    // Writes the lines as ANSI text with CR LF. Raises EFCreateError when it cannot be written.
    void SaveToFile(const String& fileName) const;

    // Takes the lines of another TStrings; other sources raise as TPersistent::Assign.
    void Assign(const TPersistent* source) override;
};
