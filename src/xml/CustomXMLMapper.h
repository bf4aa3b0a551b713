#pragma once
// TCustomXMLMapper: the abstract descendant of TPropAccessor with the settings and operations of
// an XML mapper (XMLMapper.h is the concrete one). It belongs to the PropAccess unit.

#include "xml/PropAccess.h"

class TCustomXMLMapper : public TPropAccessor {
    Q_OBJECT
    Q_CLASSINFO("Unit", "PropAccess")
    Q_PROPERTY(QString InTagProperties READ InTagProperties WRITE setInTagProperties)
    Q_PROPERTY(bool ShowType READ ShowType WRITE setShowType)
    Q_PROPERTY(QString ObjectID READ ObjectID WRITE setObjectID)
    Q_PROPERTY(QString XML READ GetXML WRITE SetXML)
    Q_PROPERTY(QString Schema READ GetSchema WRITE SetSchema)
public:
    TCustomXMLMapper();
    ~TCustomXMLMapper() override;

    // Identifier written as the ID attribute of the object's element; empty writes none.
    const String& ObjectID() const { return objectID_; }
    void setObjectID(const String& value) { objectID_ = value; }
    // Comma-separated names of properties written as attributes of the object's element.
    const String& InTagProperties() const { return inTagProperties_; }
    void setInTagProperties(const String& value) { inTagProperties_ = value; }
    // Whether the element carries the TYPE attribute with the class name.
    bool ShowType() const { return showType_; }
    void setShowType(bool value) { showType_ = value; }

    virtual String GetXML() = 0;
    virtual void SetXML(const String& text) = 0;
    virtual String GetSchema() = 0;
    virtual void SetSchema(const String& text) = 0;

private:
    String objectID_;
    String inTagProperties_;
    bool showType_ = true;
};
