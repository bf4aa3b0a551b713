#pragma once
// The published classes of the example: an invoice and its lines. Their Q_PROPERTY declarations
// are what the object-XML mapping writes and reads. Its texts are AnsiString (QByteArray): the
// mapping's default property kinds, tkInteger to tkDynArray (xml/PropAccess.h), leave
// UnicodeString (QString) out. A line is created by the mapping when it reads the invoice's
// collection, from the class the XML names: main() registers it.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Persistent.h"

#include <QByteArray>

class TInvoiceLine : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QByteArray Article READ Article WRITE setArticle)
    Q_PROPERTY(int Quantity READ Quantity WRITE setQuantity)
public:
    using TCollectionItem::TCollectionItem;

    QByteArray Article() const { return article_; }
    void setArticle(const QByteArray& article) { article_ = article; }
    int Quantity() const { return quantity_; }
    void setQuantity(int quantity) { quantity_ = quantity; }

private:
    QByteArray article_;
    int quantity_ = 0;
};

class TInvoice : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE setNumber)
    Q_PROPERTY(QByteArray Customer READ Customer WRITE setCustomer)
    Q_PROPERTY(double Amount READ Amount WRITE setAmount)
    Q_PROPERTY(TCollection* Lines READ Lines)
public:
    int Number() const { return number_; }
    void setNumber(int number) { number_ = number; }
    QByteArray Customer() const { return customer_; }
    void setCustomer(const QByteArray& customer) { customer_ = customer; }
    double Amount() const { return amount_; }
    void setAmount(double amount) { amount_ = amount; }
    TCollection* Lines() { return &lines_; }

    TInvoiceLine* AddLine(const QByteArray& article, int quantity) {
        auto* line = static_cast<TInvoiceLine*>(lines_.Add());
        line->setArticle(article);
        line->setQuantity(quantity);
        return line;
    }

private:
    int number_ = 0;
    QByteArray customer_;
    double amount_ = 0;
    TCollection lines_{&TInvoiceLine::staticMetaObject};
};
