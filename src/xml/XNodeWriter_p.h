#pragma once
// The writer of the node dialect, for the published tree and the mapper's read-only tree alike:
// `Node` has the members tag_, body_, attributes_, children_ and shortTags_ of TXNode.

#include "xml/MeasuredText.h"
#include "xml/xnode_p.h"

#include <type_traits>

// The writer, keeping its own stack rather than the call stack.
template <class Out, class Node> class TXNodeWriter {
public:
    explicit TXNodeWriter(Out& out) : out_(out) {}
    // The text of `node` and its subtree.
    void Tree(const Node& node);
    // The body of `node`, then the text of each child.
    void Content(const Node& node) {
        out_.Put(node.body_);
        for (const auto& child : node.children_)
            Tree(*child);
    }

private:
    bool opening(const Node& node);
    void attributes(const Node& node);
    void closing(const Node& node) {
        out_.Put(u"</");
        out_.Put(node.tag_);
        out_.Put(u">\r\n");
    }

    Out& out_;
    xml::Lines lines_;
    std::vector<std::pair<const Node*, size_t>> open_;
};

// Appends ' name="value"' per line. The value is the one Values(name) gives, that of the
// first line with the name (ignoring case), so an earlier duplicate's value wins.
template <class Out, class Node> void TXNodeWriter<Out, Node>::attributes(const Node& node) {
    lines_.clear();
    bool listed = false;
    if constexpr (std::is_same_v<Node, TXNode>) // only the published node makes a list
        if (node.properties_) {
            for (const String& line : node.properties_->lines())
                xml::addLine(line, lines_);
            listed = true;
        }
    if (!listed)
        xml::splitLines(node.attributes_, lines_);
    for (const xml::Line& line : lines_) {
        const QStringView name = line.name();
        QStringView value;
        for (const xml::Line& other : lines_)
            if (other.eq >= 0 && other.eq == name.size() &&
                other.name().compare(name, Qt::CaseInsensitive) == 0) {
                value = other.text.sliced(other.eq + 1);
                break;
            }
        out_.Put(u' ');
        out_.Put(name);
        out_.Put(u"=\"");
        out_.Put(value);
        out_.Put(u'"');
    }
}

// Writes a node that has no content whole and returns false; for one with content, writes the
// opening tag and the body and returns true: its children and closing tag follow.
template <class Out, class Node> bool TXNodeWriter<Out, Node>::opening(const Node& node) {
    const auto& tag = node.tag_;
    if (!node.children_.empty() || !node.body_.isEmpty()) {
        out_.Put(u'<');
        out_.Put(tag);
        attributes(node);
        out_.Put(u'>');
        out_.Put(node.body_);
        return true;
    }
    if (node.shortTags_) {
        if (!xml::trimmed(tag).isEmpty()) {
            out_.Put(u'<');
            out_.Put(tag);
            attributes(node);
            out_.Put(u" />\r\n");
        }
    } else {
        out_.Put(u'<');
        out_.Put(tag);
        attributes(node);
        out_.Put(u"></");
        out_.Put(tag);
        out_.Put(u">\r\n");
    }
    return false;
}

template <class Out, class Node> void TXNodeWriter<Out, Node>::Tree(const Node& node) {
    if (!opening(node))
        return;
    open_.emplace_back(&node, 0);
    while (!open_.empty()) {
        auto& [parent, next] = open_.back();
        if (next < parent->children_.size()) {
            const Node& child = *parent->children_[next++];
            if (opening(child))
                open_.emplace_back(&child, 0);
        } else {
            closing(*parent);
            open_.pop_back();
        }
    }
}

namespace xml {

// The text of `node` and its subtree.
template <class Node> String TreeText(const Node& node) {
    return measuredText([&](auto& out) {
        TXNodeWriter<std::remove_reference_t<decltype(out)>, Node>(out).Tree(node);
    });
}

// The content of `node` without its own tags: the body, then the text of each child.
template <class Node> String ContentText(const Node& node) {
    return measuredText([&](auto& out) {
        TXNodeWriter<std::remove_reference_t<decltype(out)>, Node>(out).Content(node);
    });
}

} // namespace xml
