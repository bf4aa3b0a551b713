#pragma once
// Text written in two passes: measured first, then written into one string of its final size. A
// growing string would copy it and take fresh pages over and over.

#include "platform/rtl/String.h"

#include <QStringView>
#include <algorithm>

namespace xml {

// Writes through a pointer into text already sized for it.
class TextOut {
public:
    explicit TextOut(QChar* at) : at_(at) {}
    void Put(QStringView piece) { at_ = std::copy(piece.begin(), piece.end(), at_); }
    void Put(char16_t c) { *at_++ = QChar(c); }

private:
    QChar* at_;
};

// Counts what a TextOut would write.
class TextSize {
public:
    void Put(QStringView piece) { size_ += piece.size(); }
    void Put(char16_t) { ++size_; }
    qsizetype Size() const { return size_; }

private:
    qsizetype size_ = 0;
};

// The text that `write` gives, measured first so that it goes into one allocation of its final
// size: a growing string would copy it and take fresh pages over and over.
template <class Write> String measuredText(Write write) {
    TextSize size;
    write(size);
    if (size.Size() == 0)
        return String();
    String text(size.Size(), Qt::Uninitialized);
    TextOut out(text.data());
    write(out);
    return text;
}

} // namespace xml
