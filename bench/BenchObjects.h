/*
 * Builds a graph of three levels whose values are exposed as Qt properties: a portfolio contains a
 * collection of policies, and each policy owns one person. Plain values have a getter and a
 * setter. Policies and Insured have no setter and return a pointer to an object that already
 * exists, so they are filled in place and not replaced.
 */
#pragma once
// A portfolio of policies, each with its insured person: the object graph the object-XML
// benchmark writes and reads.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Persistent.h"

#include <memory>

// Outside any namespace: the class names are written into the XML.

class TBenchPerson : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Age READ Age WRITE setAge)
    Q_PROPERTY(QString City READ City WRITE setCity)
public:
    QString Name() const { return name_; }
    void setName(const QString& value) { name_ = value; }
    int Age() const { return age_; }
    void setAge(int value) { age_ = value; }
    QString City() const { return city_; }
    void setCity(const QString& value) { city_ = value; }

private:
    QString name_;
    int age_ = 0;
    QString city_;
};

class TBenchPolicy : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE setNumber)
    Q_PROPERTY(double Premium READ Premium WRITE setPremium)
    Q_PROPERTY(QString Product READ Product WRITE setProduct)
    Q_PROPERTY(TBenchPerson* Insured READ Insured)
public:
    // Q_INVOKABLE lets the meta-object create a policy without knowing its C++ type;
    // QMetaObject::newInstance finds no other constructors.
    Q_INVOKABLE explicit TBenchPolicy(TCollection* collection = nullptr)
        : TCollectionItem(collection) {}
    int Number() const { return number_; }
    void setNumber(int value) { number_ = value; }
    double Premium() const { return premium_; }
    void setPremium(double value) { premium_ = value; }
    QString Product() const { return product_; }
    void setProduct(const QString& value) { product_ = value; }
    TBenchPerson* Insured() const { return insured_.get(); }

private:
    int number_ = 0;
    double premium_ = 0;
    QString product_;
    // Made along with the policy and freed with it, so Insured() is not null, and its pointer must
    // not be deleted or used after the policy is gone.
    std::unique_ptr<TBenchPerson> insured_ = std::make_unique<TBenchPerson>();
};

class TBenchPortfolio : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Adviser READ Adviser WRITE setAdviser)
    Q_PROPERTY(TCollection* Policies READ Policies)
public:
    QString Adviser() const { return adviser_; }
    void setAdviser(const QString& value) { adviser_ = value; }
    TCollection* Policies() { return &policies_; }

private:
    QString adviser_;
    // Names the class of the items. The benchmark's fill() casts what Add() returns to
    // TBenchPolicy without a check, so the two must stay in step.
    TCollection policies_{&TBenchPolicy::staticMetaObject};
};
