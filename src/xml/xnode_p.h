#pragma once
// The parts of the node tree that its reader and writer share.

#include "xml/xnode.h"

#include <QPointer>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>

namespace xml {

inline bool isTrimmed(QChar c) {
    return c.unicode() <= u' ';
}

inline QStringView trimmed(QStringView text) {
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

// The first `c` in `text` from `from` on, or -1; a plain loop beats the general search on the
// short pieces of a tag.
inline qsizetype find(QStringView text, char16_t c, qsizetype from = 0) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i].unicode() == c)
            return i;
    return -1;
}

// A "name=value" line and the place of its first "=", -1 when it has none.
struct Line {
    QStringView text;
    qsizetype eq;
    QStringView name() const { return eq < 0 ? QStringView() : text.first(eq); }
};
using Lines = QVarLengthArray<Line, 16>;

inline void addLine(QStringView text, Lines& lines) {
    lines.append(Line{text, find(text, u'=')});
}

// The lines of a node's attribute text as the reader keeps it: blank-separated, none empty.
inline void splitLines(QStringView text, Lines& lines) {
    if (text.isEmpty())
        return;
    for (qsizetype start = 0;;) {
        const qsizetype blank = find(text, u' ', start);
        if (blank < 0) {
            addLine(text.sliced(start), lines);
            return;
        }
        addLine(text.sliced(start, blank - start), lines);
        start = blank + 1;
    }
}

} // namespace xml

// The attribute lines of the nodes that one reading built, in a few large blocks rather than a
// string each. The node that was read owns it, and every node that points into it is in that
// node's subtree.
class TXNodeText {
public:
    // Room for up to `n` characters; `expected` says how many more are likely to follow.
    char16_t* Room(qsizetype n, qsizetype expected) {
        if (end_ - next_ < n) {
            const qsizetype size = std::max(n, std::min(expected, maxBlock));
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(size)));
            next_ = blocks_.back().get();
            end_ = next_ + size;
        }
        return next_;
    }
    // Keeps the room up to `end`.
    void Take(char16_t* end) { next_ = end; }

private:
    static constexpr qsizetype maxBlock = 16384;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* next_ = nullptr;
    char16_t* end_ = nullptr;
};

struct TXNode::Rare {
    String nameSpace;
    QPointer<QObject> data;
    std::unique_ptr<TXNodeText> readText; // the attribute text of the subtree read into the node
};

// The reader: one pass that cuts the text at every "<" and ">". What stands before a "<" is
// body text, what stands before a ">" is a tag; a rest after the last mark counts as what its
// mark opened.
class TXNodeReader {
public:
    static void Read(TXNode& root, QStringView text);

private:
    TXNodeReader(TXNode& root, QStringView text) : root_(root), text_(text), current_(&root) {}
    void tag(QStringView t);
    void splitAttributes(QStringView text, TXNode& node);

    // The children of the open nodes wait here, innermost last, and go to their parent in one
    // piece when it closes, so that each child list is allocated once at its final size.
    TXNode* newChild();
    void close();

    // Body text usually comes in one piece between two tags: it stays a view of the input until
    // a second piece joins it.
    void addData(QStringView piece);
    QStringView data() const { return joined_ ? QStringView(buffer_) : pending_; }
    void dropData() {
        pending_ = {};
        joined_ = false;
    }

    // Tags repeat: nodes of the same name share one copy of it.
    String tagName(QStringView name);

    TXNode& root_;
    QStringView text_;
    TXNode* current_;
    std::vector<std::unique_ptr<TXNode>> waiting_;
    std::vector<size_t> firsts_{0}; // where each open node's children start in waiting_
    QStringView pending_;
    bool joined_ = false;
    String buffer_;
    std::vector<String> tags_; // the first few distinct tags, most documents have no more
};
