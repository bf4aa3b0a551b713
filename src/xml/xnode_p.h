#pragma once
// The parts of the node tree that its reader and writer share.

#include "xml/xnode.h"

#include <QPointer>
#include <QStringView>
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

// Equal in ASCII upper case, compared in place: how tags are looked up by name.
inline bool sameUpperCase(QStringView a, QStringView b) {
    const auto upper = [](QChar c) {
        return c >= u'a' && c <= u'z' ? char16_t(c.unicode() - (u'a' - u'A')) : c.unicode();
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](QChar x, QChar y) {
               return upper(x) == upper(y);
           });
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

// How the reader makes and fills the published nodes.
class TXNodeTree {
public:
    using Node = TXNode;
    using Owned = std::unique_ptr<TXNode>;
    static Node* Get(Owned& node) { return node.get(); }
    explicit TXNodeTree(TXNode& root) : root_(root) {}

    Owned NewChild(Node& parent);
    static void Adopt(Node& parent, Owned* first, Owned* last);
    static bool HasTag(const Node& node) { return !node.tag_.isEmpty(); }
    void SetTag(Node& node, QStringView name) { node.tag_ = tagName(name); }
    static void SetBody(Node& node, QStringView body) { node.body_ = body.toString(); }
    TXNodeText& Text();
    static bool TakeLines(Node& node, QStringView lines);

private:
    // Tags repeat: nodes of the same name share one copy of it.
    String tagName(QStringView name);
    TXNode& root_;
    std::vector<String> tags_; // the first few distinct tags, most documents have no more
};
