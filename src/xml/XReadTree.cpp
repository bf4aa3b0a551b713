/*
 * Reads a text once into nodes that the public side can only look at, and answers lookups from
 * them. The constructor runs the shared reader, which calls back into Build to make nodes, hand
 * over child lists and store bodies. Nodes point into the tree's own text and blocks, so none may
 * be used after the tree is gone.
 */
#include "xml/XNodeReader_p.h"
#include "xml/XNodeWriter_p.h"
#include "xml/XReadTree_p.h"

#include <algorithm>

TXReadTree::TXReadTree(const String& text, bool shortTags) : text_(text) {
    root_.shortTags_ = shortTags;
    Build build(*this);
    // Passes text_ rather than the parameter, because tags and unjoined bodies stay views of it.
    TXNodeReader<Build>::Read(build, root_, text_);
}

auto TXReadTree::Build::NewChild(Node& parent) -> Owned {
    Node* child = tree_.nodes_.Take(1);
    child->shortTags_ = parent.shortTags_;
    child->parent_ = &parent;
    return child;
}

void TXReadTree::Build::Adopt(Node& parent, Owned* first, Owned* last) {
    const size_t had = parent.children_.size();
    const size_t count = had + size_t(last - first);
    if (count == had)
        return;
    // A span cannot grow, so old and new children go to one fresh run: 2 held and 3 added take 5
    // slots.
    Node** const list = tree_.lists_.Take(count);
    std::copy(first, last, std::copy(parent.children_.begin(), parent.children_.end(), list));
    parent.children_ = std::span<Node* const>(list, count);
}

void TXReadTree::Build::SetBody(Node& node, QStringView body) {
    // None stays none, empty text stays text (Body tells them apart as TXNode's does).
    static constexpr char16_t empty[] = u"";
    const QStringView text = tree_.text_;
    if (body.isEmpty()) {
        node.body_ = body.isNull() ? QStringView() : QStringView(empty, qsizetype(0));
        return;
    }
    // Only a view inside text_ may be kept as it is; a joined body points into the reader's
    // buffer, which is reused and dies with the reader.
    if (body.utf16() >= text.utf16() && body.utf16() + body.size() <= text.utf16() + text.size()) {
        node.body_ = body;
        return;
    }
    // Joined from pieces: copied into the tree.
    char16_t* const at = tree_.strings_.Room(body.size(), 4096);
    char16_t* const end = std::copy_n(body.utf16(), body.size(), at);
    tree_.strings_.Take(end);
    node.body_ = QStringView(at, end);
}

int TXReadTree::Node::IndexByName(const String& tag) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (xml::sameUpperCase(children_[i]->tag_, tag))
            return int(i);
    return -1;
}

String TXReadTree::Node::StoredValue() const {
    const String body = Body();
    if (children_.empty())
        return body;
    const String text = xml::ContentText(*this);
    return text.size() == body.size() ? body : text; // children that write nothing add nothing
}

String TXReadTree::Node::XML() const {
    return xml::TreeText(*this);
}

bool TXReadTree::Node::FindValue(const String& name, String& value) const {
    xml::Lines lines;
    xml::splitLines(attributes_, lines);
    for (const xml::Line& line : lines)
        if (line.eq >= 0 && line.name().compare(name, Qt::CaseInsensitive) == 0) {
            // The first match wins: "a=1 A=2" gives "1" for "A". Without a match `value` stays
            // untouched.
            value = line.text.sliced(line.eq + 1).toString();
            return true;
        }
    return false;
}
