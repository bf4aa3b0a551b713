// The example of the page Kolva::xml (docs/api/xml.md), compiled by scripts/consumer-check.sh.

#include "platform/rtl/ClassRegistry.h"
#include "xml/Utility.h"
#include "xml/xnode.h"

//! [published class]
// A published class: its Q_PROPERTY declarations are what the mapping writes and reads. Texts
// of the default property kinds are AnsiString (QByteArray); a QString property is left out.
class TAdvice : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE setNumber)
    Q_PROPERTY(QByteArray Client READ Client WRITE setClient)
public:
    int Number() const { return number_; }
    void setNumber(int number) { number_ = number; }
    QByteArray Client() const { return client_; }
    void setClient(const QByteArray& client) { client_ = client; }

private:
    int number_ = 0;
    QByteArray client_;
};
//! [published class]

bool CopyAdvice() {
    //! [example]
    TAdvice advice;
    advice.setNumber(12);
    advice.setClient("Jansen");
    // <?xml version="1.0"?>, then <Advice TYPE="TAdvice"> with <NUMBER>12</NUMBER> and
    // <CLIENT>Jansen</CLIENT>, every line ending in CR LF.
    const String xml = TUtility::ObjectToXML(&advice, true);

    TAdvice copy;
    TUtility::XMLToObject(&copy, xml);

    // The same text as a node tree.
    TXNode root;
    root.setXML(TUtility::ObjectToXML(&advice, false));
    const int number = root.IndexByName(QStringLiteral("NUMBER")); // -1 without one
    return copy.Client() == "Jansen" && number >= 0 &&
           root.ChildNode(number)->Body() == QStringLiteral("12");
    //! [example]
}
