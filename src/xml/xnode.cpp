#include "xml/xnode.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace {

bool isTrimmed(QChar c) {
    return c.unicode() <= u' ';
}

QStringView trimmed(QStringView text) {
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

// The first `c` in `text` from `from` on, or -1; a plain loop beats the general search on the
// short pieces of a tag.
qsizetype find(QStringView text, char16_t c, qsizetype from = 0) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i].unicode() == c)
            return i;
    return -1;
}

// The name of a "name=value" line; none when it has no "=".
QStringView nameOf(const String& line, qsizetype& eq) {
    eq = line.indexOf(u'=');
    return eq < 0 ? QStringView() : QStringView(line).first(eq);
}

// Appends ' name="value"' per line. The value is the one Values(name) gives, that of the
// first line with the name (ignoring case), so an earlier duplicate's value wins.
void appendAttributes(const TStringList& properties, String& out) {
    const int count = properties.Count();
    for (int i = 0; i < count; ++i) {
        qsizetype eq = -1;
        const QStringView name = nameOf(properties.Strings(i), eq);
        QStringView value;
        for (int j = 0; j < count; ++j) {
            const String& line = properties.Strings(j);
            qsizetype at = -1;
            const QStringView other = nameOf(line, at);
            if (at >= 0 && other.size() == name.size() &&
                other.compare(name, Qt::CaseInsensitive) == 0) {
                value = QStringView(line).sliced(at + 1);
                break;
            }
        }
        out += u' ';
        out += name;
        out += u"=\"";
        out += value;
        out += u'"';
    }
}

} // namespace

// The reader: one pass that cuts the text at every "<" and ">". What stands before a "<" is
// body text, what stands before a ">" is a tag; a rest after the last mark counts as what its
// mark opened.
class TXNodeReader {
public:
    static void Read(TXNode& root, const String& text);

private:
    explicit TXNodeReader(TXNode& root) : root_(root), current_(&root) {}
    void tag(QStringView t);
    static void splitAttributes(QStringView text, TStringList& properties);

    // Tags repeat: nodes of the same name share one copy of it.
    String tagName(QStringView name);

    TXNode& root_;
    TXNode* current_;
    String buffer_;
    std::vector<String> tags_; // the first few distinct tags, most documents have no more
};

String TXNodeReader::tagName(QStringView name) {
    for (const String& known : tags_)
        if (known == name)
            return known;
    String tag = name.toString();
    if (tags_.size() < 32)
        tags_.push_back(tag);
    return tag;
}

void TXNodeReader::splitAttributes(QStringView text, TStringList& properties) {
    const QStringView attributes = trimmed(text);
    if (attributes.isEmpty())
        return;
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
        String line(eq + 1 + value.size(), Qt::Uninitialized);
        QChar* out = std::copy(token.begin(), token.begin() + eq, line.data());
        *out++ = u'=';
        std::copy(value.begin(), value.end(), out);
        properties.Add(line);
    }
}

void TXNodeReader::tag(QStringView t) {
    const qsizetype slash = find(t, u'/') + 1; // 1-based, 0 when there is none
    const qsizetype blank = find(t, u' ');
    if (slash > 0 && slash == t.size()) {
        TXNode* child = current_->addParsedChild();
        child->tag_ = tagName(blank < 0 ? t.first(t.size() - 1) : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank, t.size() - 1 - blank), *child->properties_);
        buffer_.truncate(0);
    } else if (slash == 1) {
        current_->body_ = trimmed(buffer_).toString();
        buffer_.truncate(0);
        // The node being assigned is the top: its own Parent, if any, is another tree's.
        if (current_ != &root_ && current_->parent_)
            current_ = current_->parent_;
    } else if (t.startsWith(u'?')) {
        return;
    } else {
        if (!current_->tag_.isEmpty())
            current_ = current_->addParsedChild();
        current_->tag_ = tagName(blank < 0 ? t : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank), *current_->properties_);
    }
}

void TXNodeReader::Read(TXNode& root, const String& text) {
    TXNodeReader reader(root);
    const QStringView all(text);
    qsizetype start = 0;
    bool lastWasOpen = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'<' && c != u'>')
            continue;
        if (i > start) {
            if (c == u'<')
                reader.buffer_ += all.sliced(start, i - start);
            else
                reader.tag(all.sliced(start, i - start));
        }
        start = i + 1;
        lastWasOpen = c == u'<';
    }
    if (start < all.size()) {
        if (lastWasOpen)
            reader.tag(all.sliced(start));
        else
            reader.buffer_ += all.sliced(start);
    }
}

TXNode::TXNode() : properties_(std::make_unique<TStringList>()) {}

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

TXNode* TXNode::addParsedChild() {
    TXNode* child = AddChildNode();
    child->parent_ = this;
    child->buildChildren_ = false;
    return child;
}

int TXNode::IndexByName(const String& tag) const {
    const String wanted = rtl::UpperCase(tag);
    for (size_t i = 0; i < children_.size(); ++i)
        if (rtl::UpperCase(children_[i]->tag_) == wanted)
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

namespace {

// Writes a node that has no content whole and returns false; for one with content, writes the
// opening tag and the body and returns true: its children and closing tag follow.
bool writeOpening(const TXNode& node, const String& tag, bool hasContent, String& out) {
    if (hasContent) {
        out += u'<';
        out += tag;
        appendAttributes(*node.Properties(), out);
        out += u'>';
        out += node.Body();
        return true;
    }
    if (node.ShortTags()) {
        if (!trimmed(tag).isEmpty()) {
            out += u'<';
            out += tag;
            appendAttributes(*node.Properties(), out);
            out += u" />\r\n";
        }
    } else {
        out += u'<';
        out += tag;
        appendAttributes(*node.Properties(), out);
        out += u"></";
        out += tag;
        out += u">\r\n";
    }
    return false;
}

bool hasContent(const TXNode& node) {
    return node.ChildNodeCount() > 0 || !node.Body().isEmpty();
}

// Appends the text of `node` and its subtree, keeping its own stack rather than the call stack.
void writeTree(const TXNode& node, String& out) {
    if (!writeOpening(node, node.Tag(), hasContent(node), out))
        return;
    std::vector<std::pair<const TXNode*, int>> open{{&node, 0}};
    while (!open.empty()) {
        auto& [parent, next] = open.back();
        if (next < parent->ChildNodeCount()) {
            const TXNode* child = parent->ChildNode(next++);
            if (writeOpening(*child, child->Tag(), hasContent(*child), out))
                open.emplace_back(child, 0);
        } else {
            out += u"</";
            out += parent->Tag();
            out += u">\r\n";
            open.pop_back();
        }
    }
}

} // namespace

String TXNode::XML() const {
    String out;
    writeTree(*this, out);
    return out;
}

void TXNode::setXML(const String& text) {
    if (!buildChildren_)
        return;
    body_.clear();
    destroyTrees(children_);
    properties_->Clear();
    tag_.clear();
    TXNodeReader::Read(*this, text);
}

String TXNode::StoredValue() const {
    String out = body_;
    for (const auto& child : children_)
        writeTree(*child, out);
    return out;
}
