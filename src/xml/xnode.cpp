#include "xml/xnode.h"

#include "platform/rtl/Exception.h"

#include <QPointer>
#include <QVarLengthArray>
#include <algorithm>
#include <iterator>
#include <memory>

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

// A "name=value" line and the place of its first "=", -1 when it has none.
struct Line {
    QStringView text;
    qsizetype eq;
    QStringView name() const { return eq < 0 ? QStringView() : text.first(eq); }
};
using Lines = QVarLengthArray<Line, 16>;

void addLine(QStringView text, Lines& lines) {
    lines.append(Line{text, find(text, u'=')});
}

// The lines of a node's attribute text as the reader keeps it: blank-separated, none empty.
void splitLines(QStringView text, Lines& lines) {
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

String TXNodeReader::tagName(QStringView name) {
    for (const String& known : tags_)
        if (known == name)
            return known;
    String tag = name.toString();
    if (tags_.size() < 32)
        tags_.push_back(tag);
    return tag;
}

TXNode* TXNodeReader::newChild() {
    auto child = std::make_unique<TXNode>();
    child->shortTags_ = current_->shortTags_;
    child->parent_ = current_;
    child->buildChildren_ = false;
    waiting_.push_back(std::move(child));
    return waiting_.back().get();
}

void TXNodeReader::close() {
    const auto first = waiting_.begin() + std::ptrdiff_t(firsts_.back());
    firsts_.pop_back();
    auto& children = current_->children_;
    children.reserve(children.size() + size_t(waiting_.end() - first));
    std::move(first, waiting_.end(), std::back_inserter(children));
    waiting_.erase(first, waiting_.end());
}

void TXNodeReader::addData(QStringView piece) {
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

void TXNodeReader::splitAttributes(QStringView text, TXNode& node) {
    const QStringView attributes = trimmed(text);
    if (attributes.isEmpty())
        return;
    auto& store = root_.rare().readText;
    if (!store)
        store = std::make_unique<TXNodeText>();
    // A node that takes a second opening tag adds to the lines of the first. The lines never
    // take more room than the text they come from: quotes go, one blank stays between two.
    const QStringView earlier = node.attributes_;
    const qsizetype room = earlier.size() + 1 + attributes.size();
    const qsizetype rest = text_.size() - (attributes.utf16() - text_.utf16());
    char16_t* const begin = store->Room(room, room + rest);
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
    if (node.properties_) { // only the node being assigned can have its list already
        Lines split;
        splitLines(QStringView(begin, out), split);
        for (const Line& line : split)
            node.properties_->Add(line.text.toString());
        return;
    }
    node.attributes_ = QStringView(begin, out);
    store->Take(out);
}

void TXNodeReader::tag(QStringView t) {
    const qsizetype slash = find(t, u'/') + 1; // 1-based, 0 when there is none
    const qsizetype blank = find(t, u' ');
    if (slash > 0 && slash == t.size()) {
        TXNode* child = newChild();
        child->tag_ = tagName(blank < 0 ? t.first(t.size() - 1) : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank, t.size() - 1 - blank), *child);
        dropData();
    } else if (slash == 1) {
        current_->body_ = trimmed(data()).toString();
        dropData();
        // The node being assigned is the top: its own Parent, if any, is another tree's.
        if (current_ != &root_ && current_->parent_) {
            close();
            current_ = current_->parent_;
        }
    } else if (t.startsWith(u'?')) {
        return;
    } else {
        if (!current_->tag_.isEmpty()) {
            current_ = newChild();
            firsts_.push_back(waiting_.size());
        }
        current_->tag_ = tagName(blank < 0 ? t : t.first(blank));
        if (blank >= 0)
            splitAttributes(t.sliced(blank), *current_);
    }
}

void TXNodeReader::Read(TXNode& root, QStringView text) {
    TXNodeReader reader(root, text);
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
