/*
 * Builds name=value access, joined text, file loading and copying on top of the storage a
 * descendant supplies. Everything reaches the lines through the descendant's virtual methods, so
 * no line data is held here. Files pass through setText and Text, and reading or setting a value
 * finds its line with IndexOfName, so the first matching name wins.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"

#include <QFile>

TStrings::~TStrings() = default;

int TStrings::Add(const String& line) {
    Insert(Count(), line);
    return Count() - 1;
}

void TStrings::AddStrings(const TStrings& lines) {
    for (int i = 0; i < lines.Count(); ++i)
        Add(lines[i]);
}

int TStrings::IndexOf(const String& line) const {
    for (int i = 0; i < Count(); ++i)
        if (Strings(i).compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

String TStrings::Names(int index) const {
    const String& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? String() : line.left(eq);
}

String TStrings::ValueFromIndex(int index) const {
    const String& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    // Cutting at the first "=" leaves later ones in the value: "a=b=c" has the name "a" and the
    // value "b=c".
    return eq < 0 ? String() : line.mid(eq + 1);
}

int TStrings::IndexOfName(const String& name) const {
    for (int i = 0; i < Count(); ++i) {
        const String& line = Strings(i);
        const qsizetype eq = line.indexOf(u'=');
        // The eq test keeps a line without "=" from matching by its whole text, so "Color" alone
        // is no entry for the name Color.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

String TStrings::Values(const String& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? String() : ValueFromIndex(i);
}

void TStrings::setValues(const String& name, const String& value) {
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
    } else if (i < 0) {
        Add(name + u'=' + value);
    } else {
        // The line is rebuilt with the caller's spelling of the name, so setting "color" on
        // "Color=1" also changes the stored letter case.
        setStrings(i, name + u'=' + value);
    }
}

String TStrings::Text() const {
    String text;
    for (int i = 0; i < Count(); ++i)
        text += Strings(i) + QStringLiteral("\r\n");
    return text;
}

void TStrings::setText(const String& text) {
    Clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            Add(text.mid(start, i - start));
            // CR LF counts as one break; without this skip, "a", CR, LF, "b" would yield an empty
            // line between "a" and "b".
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only text left after the last break is added, so "a" with or without a final break gives one
    // line, and empty text gives none.
    if (start < text.size())
        Add(text.mid(start));
}

void TStrings::LoadFromFile(const String& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(rtl::ExpandFileName(fileName), file.errorString()));
    setText(rtl::DecodeText(file.readAll()));
}

void TStrings::SaveToFile(const String& fileName) const {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(rtl::ToAnsi(Text())) < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(rtl::ExpandFileName(fileName), file.errorString()));
}

void TStrings::Assign(const TPersistent* source) {
    if (const auto* lines = qobject_cast<const TStrings*>(source)) {
        // Self-assignment must leave before Clear, which would empty the source as well.
        if (lines == this)
            return;
        Clear();
        AddStrings(*lines);
        return;
    }
    TPersistent::Assign(source);
}
