#pragma once
// TXMLObjectMapper: writes the published properties of an object, and of the objects below it,
// as XML text in the node dialect of xnode.h, and reads such text back into an existing object.
//
//     <Order TYPE="TOrder">            element named TagName, TYPE the class (ShowType)
//     <NUMBER>12</NUMBER>              each listed simple property, upper-case name
//     <CUSTOMER TYPE="TCustomer">      each object property that holds an object, nested
//     <AGE>40</AGE>
//     </CUSTOMER>
//     </Order>                         every line ends with CR LF
//
// A TStrings adds <LINE INDEX="i">line</LINE> per line, a TCollection its items (tag: the item
// class name without its first letter, TYPE the item's class), a component owning components
// <_COMPONENTS>...</_COMPONENTS> with one element per component, named by its Name. Values are
// the text forms of PropValue.h and are not escaped.

#include "xml/CustomXMLMapper.h"
#include "xml/xnode.h"

class TXMLObjectMapper : public TCustomXMLMapper {
    Q_OBJECT
    Q_CLASSINFO("Unit", "XMLMapper")
public:
    Q_INVOKABLE TXMLObjectMapper();
    ~TXMLObjectMapper() override;

    // The tree of the text most recently assigned to XML. Owned. Reading does not need it: it is
    // built on the first call after an assignment, so that call must not race with another.
    TXNode* Node() const;

    // The text of the bound object. A failure while writing an object property's object comes
    // back with the message "Error Outputting for property [NAME]".
    String GetXML() override;
    // Reads the text into the bound object: listed properties whose element is present (first
    // one, name matched ignoring case), string list lines, collection items (replacing the old
    // ones; failures say "Error Handling class [TYPE]") and owned components (added; their
    // classes must be registered, their names new). Object properties are filled in place.
    // A failure ends the read; the properties before it keep their new values.
    void SetXML(const String& text) override;
    // Always "<Not Supported/>"; assigning does nothing.
    String GetSchema() override;
    void SetSchema(const String& text) override;

private:
    TCustomXMLMapper& nested(QObject* target, const String& tagName);
    bool isInTag(int index, const QStringList& inTagNames) const;
    String itemTag() const;
    static TXMLObjectMapper* direct(TCustomXMLMapper& mapper);
    void writeXML(String& out);
    void writeNested(String& out, QObject* object, const String& tagName);
    // Reading works on the published tree and on TXReadTree alike.
    template <class Element> void readNode(const Element& node);
    template <class Element>
    void readNested(QObject* object, const String& tagName, const Element& element);
    template <class Element> void readCollection(const Element& node);
    template <class Element> void readComponents(const Element& node);

    std::unique_ptr<TXNode> node_;
    // The text assigned last, while Node() has not been asked for its tree: reading goes
    // through a TXReadTree, and the published tree is made only when someone wants it.
    mutable String unbuilt_;
    mutable bool hasUnbuilt_ = false;
};

// The class-level entry points, as TUtility offers them.
struct TUtilityXML {
    TUtilityXML() = delete;

    // The XML of `ARTTIObject` (none gives <NULL TYPE="nil">), after the line
    // <?xml version="1.0"?> when `InclXmlHeader`. Failures propagate.
    static String ObjectToXML(QObject* ARTTIObject, bool InclXmlHeader);
    // Reads `AXML` into `ARTTIObject`; a leading <?xml version="1.0"?> is skipped up to the next
    // "<". Failures propagate.
    static void XMLToObject(QObject* ARTTIObject, const String& AXML);
};
