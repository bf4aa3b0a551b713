#include "platform/rtl/StringList.h"

#include <QFile>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"

namespace {

String decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return String::fromUtf8(bytes.mid(3));
    const auto utf16 = [&](bool littleEndian) {
        String text(bytes.size() / 2 - 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i + (littleEndian ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(bytes[2 + 2 * i + (littleEndian ? 1 : 0)]);
            text[i] = QChar(char16_t(hi << 8 | lo));
        }
        return text;
    };
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(true);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(false);
    return rtl::FromAnsi(bytes);
}

} // namespace

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        rtl::ListIndexError(index);
}

const String& TStringList::Strings(int index) const {
    checkIndex(index);
    return lines_[index];
}

void TStringList::setStrings(int index, const String& value) {
    checkIndex(index);
    lines_[index] = value;
}

int TStringList::Add(const String& line) {
    lines_.append(line);
    return Count() - 1;
}

void TStringList::Insert(int index, const String& line) {
    if (index < 0 || index > Count())
        rtl::ListIndexError(index);
    lines_.insert(index, line);
}

void TStringList::Delete(int index) {
    checkIndex(index);
    lines_.removeAt(index);
}

int TStringList::IndexOf(const String& line) const {
    for (int i = 0; i < Count(); ++i)
        if (lines_[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

String TStringList::Names(int index) const {
    const String& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? String() : line.left(eq);
}

String TStringList::ValueFromIndex(int index) const {
    const String& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? String() : line.mid(eq + 1);
}

int TStringList::IndexOfName(const String& name) const {
    for (int i = 0; i < Count(); ++i) {
        const qsizetype eq = lines_[i].indexOf(u'=');
        if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

String TStringList::Values(const String& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? String() : ValueFromIndex(i);
}

void TStringList::setValues(const String& name, const String& value) {
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
    } else if (i < 0) {
        Add(name + u'=' + value);
    } else {
        lines_[i] = name + u'=' + value;
    }
}

String TStringList::Text() const {
    String text;
    for (const String& line : lines_)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TStringList::setText(const String& text) {
    lines_.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines_.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines_.append(text.mid(start));
}

void TStringList::LoadFromFile(const String& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(rtl::ExpandFileName(fileName), file.errorString()));
    setText(decodeText(file.readAll()));
}

void TStringList::SaveToFile(const String& fileName) const {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(rtl::ToAnsi(Text())) < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(rtl::ExpandFileName(fileName), file.errorString()));
}
