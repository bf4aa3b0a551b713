#pragma once
// TXNode: a small tree of XML-like elements that writes itself as text and reads itself back.
//
// It speaks its own small dialect, not conforming XML: nothing is escaped on writing and no
// entity is decoded on reading; quotes do not protect "<" or ">"; comments, declarations and
// CDATA read as ordinary tags; a closing tag closes the innermost open element whatever its
// name; only the blank separates a tag name from attributes; a colon is part of a name.
// Reading never fails: whatever the text, it gives some tree.

#include "platform/rtl/Persistent.h"
#include "platform/rtl/StringList.h"

#include <memory>
#include <vector>

class TXNode : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "xnode")
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString NameSpace READ NameSpace WRITE setNameSpace)
    Q_PROPERTY(QString Body READ Body WRITE setBody)
    Q_PROPERTY(TStringList* Properties READ Properties)
    Q_PROPERTY(bool ShortTags READ ShortTags WRITE setShortTags)
    Q_PROPERTY(bool BuildChildren READ BuildChildren WRITE setBuildChildren)
public:
    // An empty node: no tag, body or attributes, no children, ShortTags and BuildChildren on.
    Q_INVOKABLE TXNode();
    ~TXNode() override; // frees Properties, then the children first to last; never Data

    // The element name, exactly as read or set.
    const String& Tag() const { return tag_; }
    void setTag(const String& tag) { tag_ = tag; }
    // Kept and published only; neither the writer nor the reader uses it.
    const String& NameSpace() const;
    void setNameSpace(const String& nameSpace);
    const String& Body() const { return body_; }
    void setBody(const String& body) { body_ = body; }

    // The attributes, one "name=value" line each in order; duplicates may occur. Owned, and the
    // same list for the node's lifetime. A node the reader built makes it on the first call, so
    // that call must not race with another on the same node.
    TStringList* Properties() const { return properties_ ? properties_.get() : makeProperties(); }

    // Writes a node without children and body as "<tag />" (or nothing when the tag is blank);
    // off, as "<tag></tag>".
    bool ShortTags() const { return shortTags_; }
    void setShortTags(bool value) { shortTags_ = value; }
    // Whether assigning XML rebuilds this node; off in the nodes the reader creates.
    bool BuildChildren() const { return buildChildren_; }
    void setBuildChildren(bool value) { buildChildren_ = value; }

    // A free slot for the caller; the node never uses or frees it.
    QObject* Data() const;
    void setData(QObject* data);
    // The node whose child this is, for nodes the reader made; none otherwise.
    TXNode* Parent() const { return parent_; }

    int ChildNodeCount() const { return int(children_.size()); }
    // The child at a zero-based index; EListError "List index out of bounds (%d)" outside.
    TXNode* ChildNode(int index) const;
    // A new last child with this node's ShortTags; its Parent stays empty.
    TXNode* AddChildNode();
    // The first child whose tag equals `tag` in ASCII upper case, or -1.
    int IndexByName(const String& tag) const;
    // Frees the child at the index; the list error outside 0..count-1, changing nothing.
    void DeleteChildNode(int index);

    // The node and its subtree as text; assigning text rebuilds the node from it (when
    // BuildChildren is on), keeping NameSpace, Data, Parent and the two flags.
    String XML() const;
    void setXML(const String& text);

    // The content without the node's own tags: the body, then each child's text.
    String StoredValue() const;

private:
    friend class TXNodeTree;
    template <class Tree> friend class TXNodeReader;
    template <class Out, class Node> friend class TXNodeWriter;
    TStringList* makeProperties() const;
    static void destroyTrees(std::vector<std::unique_ptr<TXNode>>& pending);
    void checkIndex(int index) const;

    // What few nodes use, apart, so that the many nodes of a read tree stay small.
    struct Rare;
    Rare& rare();

    String tag_;
    String body_;
    // What the reader found, "name=value" lines joined by single blanks (a line never holds one),
    // until someone asks for Properties: a view of text kept by the node that was read rather
    // than a list object and a string a line.
    mutable QStringView attributes_;
    mutable std::unique_ptr<TStringList> properties_;
    std::vector<std::unique_ptr<TXNode>> children_;
    TXNode* parent_ = nullptr;
    std::unique_ptr<Rare> rare_;
    bool shortTags_ = true;
    bool buildChildren_ = true;
};
