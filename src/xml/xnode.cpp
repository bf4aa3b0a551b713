/*
 * Keeps an editable element tree whose nodes own their children, and turns it to and from text
 * through the shared writer and reader. Attributes start as a view of text held by the node that
 * was read and become a list on first demand. The destructor, child deletion and reassignment free
 * subtrees through one worklist.
 */
#include "platform/rtl/Exception.h"
#include "xml/XNodeReader_p.h"
#include "xml/XNodeWriter_p.h"
#include "xml/xnode_p.h"

using xml::Line;
using xml::Lines;
using xml::splitLines;

TXNode::TXNode() = default;

TXNode::Rare& TXNode::rare() {
    if (!rare_)
        rare_ = std::make_unique<Rare>();
    return *rare_;
}

// Returns a reference, so nodes without rare data share one static empty string instead of a
// temporary.
const String& TXNode::NameSpace() const {
    static const String none;
    return rare_ ? rare_->nameSpace : none;
}

void TXNode::setNameSpace(const String& nameSpace) {
    rare().nameSpace = nameSpace;
}

QObject* TXNode::Data() const {
    return rare_ ? rare_->data.data() : nullptr;
}

void TXNode::setData(QObject* data) {
    rare().data = data;
}

TStringList* TXNode::makeProperties() const {
    properties_ = std::make_unique<TStringList>();
    Lines lines;
    splitLines(attributes_, lines);
    for (const Line& line : lines)
        properties_->Add(line.text.toString());
    // From here the list alone holds the attributes; the writer ignores the view once a list
    // exists.
    attributes_ = {};
    return properties_.get();
}

// Frees whole subtrees without recursion, so that no depth of nesting can exhaust the stack.
void TXNode::destroyTrees(std::vector<std::unique_ptr<TXNode>>& pending) {
    while (!pending.empty()) {
        std::unique_ptr<TXNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_)
            pending.push_back(std::move(child));
        // The moved-out slots are null but still counted; left in place, the node's destructor
        // would pass them back here to be dereferenced.
        node->children_.clear();
    }
}

TXNode::~TXNode() {
    properties_.reset();
    destroyTrees(children_);
}

void TXNode::checkIndex(int index) const {
    if (index < 0 || index >= ChildNodeCount())
        rtl::ListIndexError(index);
}

TXNode* TXNode::ChildNode(int index) const {
    checkIndex(index);
    return children_[size_t(index)].get();
}

TXNode* TXNode::AddChildNode() {
    auto child = std::make_unique<TXNode>();
    child->shortTags_ = shortTags_;
    children_.push_back(std::move(child));
    return children_.back().get();
}

int TXNode::IndexByName(const String& tag) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (xml::sameUpperCase(children_[i]->tag_, tag))
            return int(i);
    return -1;
}

void TXNode::DeleteChildNode(int index) {
    checkIndex(index);
    std::vector<std::unique_ptr<TXNode>> doomed;
    doomed.push_back(std::move(children_[size_t(index)]));
    children_.erase(children_.begin() + index);
    destroyTrees(doomed);
}

String TXNode::XML() const {
    return xml::TreeText(*this);
}

void TXNode::setXML(const String& text) {
    if (!buildChildren_)
        return;
    // The text may be a body or tag inside this very tree, which the clearing below frees.
    const String source = text;
    body_.clear();
    destroyTrees(children_);
    // Emptied, not dropped: callers may hold the pointer, and the reader refills this same list
    // through TakeLines.
    if (properties_)
        properties_->Clear();
    attributes_ = {};
    // Goes only after the children and attributes_, whose views may point into it.
    if (rare_)
        rare_->readText.reset();
    // An empty tag makes the reader put the first opening tag on this node rather than on a new
    // child.
    tag_.clear();
    TXNodeTree tree(*this);
    TXNodeReader<TXNodeTree>::Read(tree, *this, source);
}

String TXNode::StoredValue() const {
    if (children_.empty())
        return body_;
    const String text = xml::ContentText(*this);
    return text.size() == body_.size() ? body_ : text; // children that write nothing add nothing
}
