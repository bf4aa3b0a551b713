#include "platform/rtl/Exception.h"
#include "xml/xnode_p.h"

using xml::addLine;
using xml::Line;
using xml::Lines;
using xml::splitLines;
using xml::trimmed;

namespace {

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

} // namespace

// The writer, keeping its own stack rather than the call stack.
template <class Out> class TXNodeWriter {
public:
    explicit TXNodeWriter(Out& out) : out_(out) {}
    // The text of `node` and its subtree.
    void Tree(const TXNode& node);
    // The body of `node`, then the text of each child.
    void Content(const TXNode& node) {
        out_.Put(node.body_);
        for (const auto& child : node.children_)
            Tree(*child);
    }

private:
    bool opening(const TXNode& node);
    void attributes(const TXNode& node);
    void closing(const TXNode& node) {
        out_.Put(u"</");
        out_.Put(node.tag_);
        out_.Put(u">\r\n");
    }

    Out& out_;
    Lines lines_;
    std::vector<std::pair<const TXNode*, size_t>> open_;
};

// Appends ' name="value"' per line. The value is the one Values(name) gives, that of the
// first line with the name (ignoring case), so an earlier duplicate's value wins.
template <class Out> void TXNodeWriter<Out>::attributes(const TXNode& node) {
    lines_.clear();
    if (node.properties_)
        for (const String& line : node.properties_->lines())
            addLine(line, lines_);
    else
        splitLines(node.attributes_, lines_);
    for (const Line& line : lines_) {
        const QStringView name = line.name();
        QStringView value;
        for (const Line& other : lines_)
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
template <class Out> bool TXNodeWriter<Out>::opening(const TXNode& node) {
    const String& tag = node.tag_;
    if (!node.children_.empty() || !node.body_.isEmpty()) {
        out_.Put(u'<');
        out_.Put(tag);
        attributes(node);
        out_.Put(u'>');
        out_.Put(node.body_);
        return true;
    }
    if (node.shortTags_) {
        if (!trimmed(tag).isEmpty()) {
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

template <class Out> void TXNodeWriter<Out>::Tree(const TXNode& node) {
    if (!opening(node))
        return;
    open_.emplace_back(&node, 0);
    while (!open_.empty()) {
        auto& [parent, next] = open_.back();
        if (next < parent->children_.size()) {
            const TXNode& child = *parent->children_[next++];
            if (opening(child))
                open_.emplace_back(&child, 0);
        } else {
            closing(*parent);
            open_.pop_back();
        }
    }
}

TXNode::TXNode() = default;

TXNode::Rare& TXNode::rare() {
    if (!rare_)
        rare_ = std::make_unique<Rare>();
    return *rare_;
}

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
    // Equal in ASCII upper case, compared in place: the mapper asks once per property.
    const auto upper = [](QChar c) {
        return c >= u'a' && c <= u'z' ? char16_t(c.unicode() - (u'a' - u'A')) : c.unicode();
    };
    const auto same = [&](QStringView name) {
        return name.size() == tag.size() &&
               std::equal(name.begin(), name.end(), tag.begin(),
                          [&](QChar a, QChar b) { return upper(a) == upper(b); });
    };
    for (size_t i = 0; i < children_.size(); ++i)
        if (same(children_[i]->tag_))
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
    return measuredText([this](auto& out) { TXNodeWriter(out).Tree(*this); });
}

void TXNode::setXML(const String& text) {
    if (!buildChildren_)
        return;
    // The text may be a body or tag inside this very tree, which the clearing below frees.
    const String source = text;
    body_.clear();
    destroyTrees(children_);
    if (properties_)
        properties_->Clear();
    attributes_ = {};
    if (rare_)
        rare_->readText.reset();
    tag_.clear();
    TXNodeReader::Read(*this, source);
}

String TXNode::StoredValue() const {
    if (children_.empty())
        return body_;
    const String text = measuredText([this](auto& out) { TXNodeWriter(out).Content(*this); });
    return text.size() == body_.size() ? body_ : text; // children that write nothing add nothing
}
