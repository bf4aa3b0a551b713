#include "xml/XNodeReader_p.h"
#include "xml/XReadTree_p.h"
#include "xml/xnode_p.h"

#include <iterator>

using xml::find;
using xml::Line;
using xml::Lines;
using xml::splitLines;
using xml::trimmed;

String TXNodeTree::tagName(QStringView name) {
    for (const String& known : tags_)
        if (known == name)
            return known;
    String tag = name.toString();
    if (tags_.size() < 32)
        tags_.push_back(tag);
    return tag;
}

TXNodeTree::Owned TXNodeTree::NewChild(Node& parent) {
    auto child = std::make_unique<TXNode>();
    child->shortTags_ = parent.shortTags_;
    child->parent_ = &parent;
    child->buildChildren_ = false;
    return child;
}

void TXNodeTree::Adopt(Node& parent, Owned* first, Owned* last) {
    auto& children = parent.children_;
    children.reserve(children.size() + size_t(last - first));
    std::move(first, last, std::back_inserter(children));
}

TXNodeText& TXNodeTree::Text() {
    auto& store = root_.rare().readText;
    if (!store)
        store = std::make_unique<TXNodeText>();
    return *store;
}

bool TXNodeTree::TakeLines(Node& node, QStringView lines) {
    if (!node.properties_) // only the node being assigned can have its list already
        return false;
    Lines split;
    splitLines(lines, split);
    for (const Line& line : split)
        node.properties_->Add(line.text.toString());
    return true;
}

template <class Tree> auto TXNodeReader<Tree>::newChild() -> Node* {
    waiting_.push_back(tree_.NewChild(*current_));
    return Tree::Get(waiting_.back());
}

template <class Tree> void TXNodeReader<Tree>::close() {
    const auto first = waiting_.begin() + std::ptrdiff_t(firsts_.back());
    firsts_.pop_back();
    tree_.Adopt(*current_, waiting_.data() + (first - waiting_.begin()),
                waiting_.data() + waiting_.size());
    waiting_.erase(first, waiting_.end());
}

template <class Tree> void TXNodeReader<Tree>::addData(QStringView piece) {
    if (joined_) {
        buffer_ += piece;
    } else if (pending_.isEmpty()) {
        pending_ = piece;
    } else {
        buffer_.truncate(0);
        buffer_ += pending_;
        buffer_ += piece;
        joined_ = true;
    }
}

template <class Tree> void TXNodeReader<Tree>::splitAttributes(QStringView text, Node& node) {
    const QStringView attributes = trimmed(text);
    if (attributes.isEmpty())
        return;
    TXNodeText& store = tree_.Text();
    // A node that takes a second opening tag adds to the lines of the first. The lines never
    // take more room than the text they come from: quotes go, one blank stays between two.
    const QStringView earlier = node.attributes_;
    const qsizetype room = earlier.size() + 1 + attributes.size();
    const qsizetype rest = text_.size() - (attributes.utf16() - text_.utf16());
    char16_t* const begin = store.Room(room, room + rest);
    char16_t* const first = std::copy_n(earlier.utf16(), earlier.size(), begin);
    char16_t* out = first;
    // Blank-separated, as if one blank followed the last.
    for (qsizetype start = 0; start <= attributes.size();) {
        qsizetype blank = find(attributes, u' ', start);
        if (blank < 0)
            blank = attributes.size();
        const QStringView token = attributes.sliced(start, blank - start);
        start = blank + 1;
        const qsizetype eq = find(token, u'=');
        if (eq <= 0)
            continue; // no name: dropped
        QStringView value = token.sliced(eq + 1);
        if (value.startsWith(u'"'))
            value = value.sliced(1);
        if (value.endsWith(u'"'))
            value.chop(1);
        if (out != begin)
            *out++ = u' ';
        out = std::copy_n(token.utf16(), eq, out);
        *out++ = u'=';
        out = std::copy_n(value.utf16(), value.size(), out);
    }
    if (out == first)
        return;
    if (tree_.TakeLines(node, QStringView(begin, out)))
        return;
    node.attributes_ = QStringView(begin, out);
    store.Take(out);
}

template <class Tree> void TXNodeReader<Tree>::tag(QStringView t) {
    const qsizetype slash = find(t, u'/') + 1; // 1-based, 0 when there is none
    const qsizetype blank = find(t, u' ');
    if (slash > 0 && slash == t.size()) {
        Node* child = newChild();
        tree_.SetTag(*child, blank < 0 ? t.first(t.size() - 1) : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank, t.size() - 1 - blank), *child);
        dropData();
    } else if (slash == 1) {
        tree_.SetBody(*current_, trimmed(data()));
        dropData();
        // The node being assigned is the top: its own Parent, if any, is another tree's.
        if (current_ != &root_ && current_->parent_) {
            close();
            current_ = current_->parent_;
        }
    } else if (t.startsWith(u'?')) {
        return;
    } else {
        if (Tree::HasTag(*current_)) {
            current_ = newChild();
            firsts_.push_back(waiting_.size());
        }
        tree_.SetTag(*current_, blank < 0 ? t : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank), *current_);
    }
}

template <class Tree> void TXNodeReader<Tree>::Read(Tree& tree, Node& root, QStringView text) {
    TXNodeReader reader(tree, root, text);
    // The next "<" and the next ">", each found by the library's vectorised search and looked
    // for again only once passed; the end of the text when there is none.
    const auto seek = [text](char16_t mark, qsizetype from) {
        const qsizetype at = text.indexOf(QChar(mark), from);
        return at < 0 ? text.size() : at;
    };
    qsizetype open = seek(u'<', 0);
    qsizetype close = seek(u'>', 0);
    qsizetype start = 0;
    bool lastWasOpen = false;
    for (;;) {
        const qsizetype i = std::min(open, close);
        if (i == text.size())
            break;
        lastWasOpen = i == open;
        if (i > start) {
            if (lastWasOpen)
                reader.addData(text.sliced(start, i - start));
            else
                reader.tag(text.sliced(start, i - start));
        }
        start = i + 1;
        if (lastWasOpen)
            open = seek(u'<', start);
        else
            close = seek(u'>', start);
    }
    if (start < text.size() && lastWasOpen)
        reader.tag(text.sliced(start)); // a rest of body text would have no node to go to
    // What is still open closes at the end, innermost first.
    for (;;) {
        reader.close();
        if (reader.firsts_.empty())
            break;
        reader.current_ = reader.current_->parent_;
    }
}

template class TXNodeReader<TXNodeTree>;
template class TXNodeReader<TXReadTree::Build>;
