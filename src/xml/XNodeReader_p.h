#pragma once
// The reader of the node dialect: one pass that cuts the text at every "<" and ">". What stands
// before a "<" is body text, what stands before a ">" is a tag; a rest after the last mark counts
// as what its mark opened.
//
// `Tree` says how nodes are made and filled, so that the published tree (TXNodeTree) and the
// mapper's read-only tree (TXReadTree) come from the same reading. It gives:
//     Node, Owned (what holds a node until its parent takes it), Node* Get(Owned&),
//     Owned NewChild(Node& parent), void Adopt(Node& parent, Owned* first, Owned* last),
//     bool HasTag(const Node&), void SetTag(Node&, QStringView), void SetBody(Node&, QStringView),
//     TXNodeText& Text(), bool TakeLines(Node&, QStringView lines)  (true: the node kept them)
// and nodes with the members `parent_` and `attributes_`.

#include <QString>
#include <QStringView>
#include <vector>

template <class Tree> class TXNodeReader {
public:
    using Node = typename Tree::Node;
    static void Read(Tree& tree, Node& root, QStringView text);

private:
    TXNodeReader(Tree& tree, Node& root, QStringView text)
        : tree_(tree), root_(root), text_(text), current_(&root) {}
    void tag(QStringView t);
    void splitAttributes(QStringView text, Node& node);

    // The children of the open nodes wait here, innermost last, and go to their parent in one
    // piece when it closes, so that each child list is allocated once at its final size.
    Node* newChild();
    void close();

    // Body text usually comes in one piece between two tags: it stays a view of the input until
    // a second piece joins it.
    void addData(QStringView piece);
    QStringView data() const { return joined_ ? QStringView(buffer_) : pending_; }
    void dropData() {
        pending_ = {};
        joined_ = false;
    }

    Tree& tree_;
    Node& root_;
    QStringView text_;
    Node* current_;
    std::vector<typename Tree::Owned> waiting_;
    std::vector<size_t> firsts_{0}; // where each open node's children start in waiting_
    QStringView pending_;
    bool joined_ = false;
    QString buffer_;
};
