#pragma once
// TXReadTree: the tree that TXNode::setXML builds from a text, read only and without an object
// per node. Nodes and child lists sit in a few blocks owned by the tree; tags and bodies are views
// of the text it holds, attribute lines and bodies that came in pieces sit in its own blocks. The
// mapper reads through it: a graph of thousands of objects is read without first making
// thousands of nodes, each a QObject with its private part, and freeing them again.

#include "xml/xnode_p.h"

#include <span>

class TXReadTree {
public:
    // A node, with the members the node writer reads and the reading side of TXNode.
    struct Node {
        QStringView tag_;
        QStringView body_;
        QStringView attributes_; // the reader's "name=value" lines, joined by single blanks
        std::span<Node* const> children_;
        Node* parent_ = nullptr;
        bool shortTags_ = true;

        int ChildNodeCount() const { return int(children_.size()); }
        const Node* ChildNode(int index) const { return children_[size_t(index)]; }
        int IndexByName(const String& tag) const;
        String Tag() const { return tag_.toString(); }
        String Body() const { return body_.toString(); }
        String StoredValue() const;
        String XML() const;
        // What Properties()->Values(name) gives, when IndexOfName(name) finds a line.
        bool FindValue(const String& name, String& value) const;
    };

    // Reads `text` as TXNode::setXML reads it into an empty node with this ShortTags.
    TXReadTree(const String& text, bool shortTags);
    TXReadTree(const TXReadTree&) = delete;
    TXReadTree& operator=(const TXReadTree&) = delete;

    const Node& Root() const { return root_; }

    // How the reader makes and fills these nodes.
    class Build {
    public:
        using Node = TXReadTree::Node;
        using Owned = Node*;
        static Node* Get(Owned node) { return node; }
        explicit Build(TXReadTree& tree) : tree_(tree) {}

        Owned NewChild(Node& parent);
        void Adopt(Node& parent, Owned* first, Owned* last);
        static bool HasTag(const Node& node) { return !node.tag_.isEmpty(); }
        static void SetTag(Node& node, QStringView name) { node.tag_ = name; }
        void SetBody(Node& node, QStringView body);
        TXNodeText& Text() { return tree_.strings_; }
        static bool TakeLines(Node&, QStringView) { return false; }

    private:
        TXReadTree& tree_;
    };

private:
    // Blocks of default-made values handed out in runs, freed with the tree.
    template <class T> class Blocks {
    public:
        T* Take(size_t n) {
            if (left_ < n) {
                const size_t size = std::max(n, next_);
                blocks_.push_back(std::make_unique<T[]>(size));
                at_ = blocks_.back().get();
                left_ = size;
                next_ = std::min(next_ * 2, size_t(16384));
            }
            T* const run = at_;
            at_ += n;
            left_ -= n;
            return run;
        }

    private:
        std::vector<std::unique_ptr<T[]>> blocks_;
        T* at_ = nullptr;
        size_t left_ = 0;
        size_t next_ = 64;
    };

    String text_;
    Node root_;
    Blocks<Node> nodes_;
    Blocks<Node*> lists_;
    TXNodeText strings_;
};
