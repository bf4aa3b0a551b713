#include "xml/xnode.h"

#include "platform/rtl/Exception.h"

namespace {

String attributeText(const TStringList& properties) {
    String text;
    for (int i = 0; i < properties.Count(); ++i) {
        const String name = properties.Names(i);
        text += u' ' + name + QStringLiteral("=\"") + properties.Values(name) + u'"';
    }
    return text;
}

} // namespace

// The reader: tokens first, then the tree. A token list lives for one read only.
class TParseToken {
public:
    explicit TParseToken(String text) : text_(std::move(text)) {}
    virtual ~TParseToken() = default;
    TParseToken(const TParseToken&) = delete;
    TParseToken& operator=(const TParseToken&) = delete;
    const String& Text() const { return text_; }

private:
    String text_;
};

// The text between "<" and ">".
class TTagToken : public TParseToken {
    using TParseToken::TParseToken;
};

// Text outside angle brackets.
class TDataToken : public TParseToken {
    using TParseToken::TParseToken;
};

class TXNodeReader {
public:
    static void Read(TXNode& root, const String& text);

private:
    static std::vector<std::unique_ptr<TParseToken>> tokenize(const String& text);
    static void splitAttributes(const String& text, TStringList& properties);
};

std::vector<std::unique_ptr<TParseToken>> TXNodeReader::tokenize(const String& text) {
    std::vector<std::unique_ptr<TParseToken>> tokens;
    qsizetype start = 0;
    bool lastWasOpen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'<' && c != u'>')
            continue;
        if (i > start) {
            if (c == u'<')
                tokens.push_back(std::make_unique<TDataToken>(text.mid(start, i - start)));
            else
                tokens.push_back(std::make_unique<TTagToken>(text.mid(start, i - start)));
        }
        start = i + 1;
        lastWasOpen = c == u'<';
    }
    if (start < text.size()) {
        if (lastWasOpen)
            tokens.push_back(std::make_unique<TTagToken>(text.mid(start)));
        else
            tokens.push_back(std::make_unique<TDataToken>(text.mid(start)));
    }
    return tokens;
}

void TXNodeReader::splitAttributes(const String& text, TStringList& properties) {
    const String attributes = rtl::Trim(text) + u' ';
    if (attributes.size() == 1)
        return;
    qsizetype start = 0;
    for (qsizetype blank = attributes.indexOf(u' '); blank >= 0;
         start = blank + 1, blank = attributes.indexOf(u' ', start)) {
        const QStringView token = QStringView(attributes).sliced(start, blank - start);
        const qsizetype eq = token.indexOf(u'=');
        if (eq <= 0)
            continue; // no name: dropped
        QStringView value = token.sliced(eq + 1);
        if (value.startsWith(u'"'))
            value = value.sliced(1);
        if (value.endsWith(u'"'))
            value.chop(1);
        properties.Add(token.first(eq).toString() + u'=' + value.toString());
    }
}

void TXNodeReader::Read(TXNode& root, const String& text) {
    TXNode* current = &root;
    String buffer;
    for (const auto& token : tokenize(text)) {
        const String& t = token->Text();
        if (dynamic_cast<const TDataToken*>(token.get())) {
            buffer += t;
            continue;
        }
        const qsizetype slash = t.indexOf(u'/') + 1; // 1-based, 0 when there is none
        const qsizetype blank = t.indexOf(u' ');
        if (slash > 0 && slash == t.size()) {
            TXNode* child = current->addParsedChild();
            child->tag_ = blank < 0 ? t.first(t.size() - 1) : t.first(blank);
            if (blank >= 0)
                splitAttributes(t.sliced(blank, t.size() - 1 - blank), *child->properties_);
            buffer.clear();
        } else if (slash == 1) {
            current->body_ = rtl::Trim(buffer);
            buffer.clear();
            // The node being assigned is the top: its own Parent, if any, is another tree's.
            if (current != &root && current->parent_)
                current = current->parent_;
        } else if (t.startsWith(u'?')) {
            continue;
        } else {
            if (!current->tag_.isEmpty())
                current = current->addParsedChild();
            current->tag_ = blank < 0 ? t : t.first(blank);
            if (blank >= 0)
                splitAttributes(t.sliced(blank), *current->properties_);
        }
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
    const String attributes = attributeText(*node.Properties());
    if (hasContent) {
        out += u'<' + tag + attributes + u'>' + node.Body();
        return true;
    }
    if (node.ShortTags()) {
        if (!rtl::Trim(tag).isEmpty())
            out += u'<' + tag + attributes + QStringLiteral(" />\r\n");
    } else {
        out += u'<' + tag + attributes + QStringLiteral("></") + tag + QStringLiteral(">\r\n");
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
            out += QStringLiteral("</") + parent->Tag() + QStringLiteral(">\r\n");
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
