// Writes an invoice as XML with TUtility::ObjectToXML, reads the text back into a second invoice
// with TUtility::XMLToObject, walks the same text as a node tree (TXNode) and uses a few of the
// foundation's text helpers. Everything goes to standard output, lines ending in LF.

#include "Invoice.h"
#include "foundation/u_Utility.h"
#include "platform/rtl/ClassRegistry.h"
#include "xml/Utility.h"
#include "xml/xnode.h"

#include <cstdio>

namespace {

void print(const QString& text) {
    std::fputs(QString(text).remove(u'\r').toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// The node and its subtree, a line per node: the tag, indented by depth, and the body if any.
void printTree(const TXNode& node, int depth) {
    const QString body = node.Body().isEmpty() ? QString() : " = " + node.Body();
    print(QString(depth * 2, u' ') + node.Tag() + body);
    for (int i = 0; i < node.ChildNodeCount(); ++i)
        printTree(*node.ChildNode(i), depth + 1);
}

} // namespace

int main() {
    RegisterClass<TInvoiceLine>();

    TInvoice invoice;
    invoice.setNumber(2041);
    invoice.setCustomer("Jansen");
    invoice.setAmount(129.5);
    invoice.AddLine("Pensioenadvies", 1);
    invoice.AddLine("Hypotheekscan", 2);

    const String xml = TUtility::ObjectToXML(&invoice, true);
    print(QStringLiteral("== ObjectToXML"));
    print(xml.trimmed());

    TInvoice copy;
    TUtility::XMLToObject(&copy, xml);
    print(QStringLiteral("== XMLToObject"));
    print(QStringLiteral("number %1, customer %2, amount %3, %4 lines, the last %5 x %6")
              .arg(copy.Number())
              .arg(QString::fromLatin1(copy.Customer()))
              .arg(copy.Amount())
              .arg(copy.Lines()->Count())
              .arg(static_cast<TInvoiceLine*>(copy.Lines()->Items(1))->Quantity())
              .arg(QString::fromLatin1(
                  static_cast<TInvoiceLine*>(copy.Lines()->Items(1))->Article())));
    print(QStringLiteral("the same text again: %1")
              .arg(TUtility::ObjectToXML(&copy, true) == xml ? "yes" : "no"));

    TXNode tree;
    tree.setXML(TUtility::ObjectToXML(&invoice, false));
    print(QStringLiteral("== TXNode"));
    printTree(tree, 0);

    print(QStringLiteral("== TUtility"));
    String fields = QStringLiteral("2041;Jansen;129.50");
    print("EatStr: " + TUtility::EatStr(fields, QStringLiteral(";")) + " | " + fields);
    print("HashOf(\"abc\"): " + QString::number(TUtility::HashOf(QStringLiteral("abc"))));
    print("prepareMsgForHTML: " + TUtility::prepareMsgForHTML(QStringLiteral("<b>1 & 2</b>")));
    return 0;
}
