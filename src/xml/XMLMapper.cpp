#include "xml/XMLMapper.h"

#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Strings.h"
#include "xml/Components_p.h"
#include "xml/XReadTree_p.h"

#include <utility>

namespace {

const String LineEnd = QStringLiteral("\r\n");
// ObjectToXML writes this and XMLToObject compares against it character by character, so both must
// keep using the same constant.
const String XmlHeader = QStringLiteral("<?xml version=\"1.0\"?>");

// The names of InTagProperties: split at every comma and trimmed; a last part only when it is
// not empty.
QStringList splitInTag(const String& list) {
    const QStringList parts = list.split(u',');
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // "Id,,Name, " gives "Id", "" and "Name": the empty part in the middle stays, the blank
        // last one goes.
        const String part = rtl::Trim(parts[i]);
        if (i + 1 < parts.size() || !part.isEmpty())
            names.append(part);
    }
    return names;
}

// Runs the step; a failure leaves with the message made by `message` instead of its own.
template <class Message, class Step> void renaming(Message message, Step step) {
    try {
        step();
    } catch (Exception& e) {
        // Changing the caught object and rethrowing it keeps its class. With nested steps the
        // outermost message wins: a failure in C below B below A is finally reported for A.
        e.setMessage(message());
        throw;
    }
}

void appendElement(String& out, const String& name, const String& value) {
    out += u'<';
    out += name;
    out += u'>';
    out += value;
    out += u"</";
    out += name;
    out += u'>';
    out += LineEnd;
}

// An attribute of an element as Properties()->Values(name) gives it, when it has one.
bool findValue(const TXNode& node, const String& name, String& value) {
    const TStringList* list = node.Properties();
    const int i = list->IndexOfName(name);
    // A missing attribute is told apart from an empty one, because readNode assigns the empty
    // value but leaves the property alone when there is no attribute.
    if (i < 0)
        return false;
    value = list->ValueFromIndex(i);
    return true;
}

bool findValue(const TXReadTree::Node& node, const String& name, String& value) {
    return node.FindValue(name, value);
}

template <class Element> String typeOf(const Element& element) {
    String type;
    findValue(element, QStringLiteral("TYPE"), type);
    return type;
}

} // namespace

// The node exists from the start because SetXML asks it for BuildChildren before any text has been
// assigned.
TXMLObjectMapper::TXMLObjectMapper() : node_(std::make_unique<TXNode>()) {}

TXMLObjectMapper::~TXMLObjectMapper() = default;

// Returns the same mapper on each call, bound anew, so one child must be finished before the next
// is requested.
TCustomXMLMapper& TXMLObjectMapper::nested(QObject* target, const String& tagName) {
    // NestedCache is an instance of this object's own class, hence a mapper.
    auto& mapper = static_cast<TCustomXMLMapper&>(BindNested(target));
    mapper.setTagName(tagName);
    return mapper;
}

// Object properties are refused even when InTagProperties names them; they are written and read as
// nested elements.
bool TXMLObjectMapper::isInTag(int index, const QStringList& inTagNames) const {
    return propertyTypes(index) != tkClass &&
           inTagNames.contains(propertynames(index), Qt::CaseInsensitive);
}

// Valid only while a TCollection is bound; callers test that first.
String TXMLObjectMapper::itemTag() const {
    const auto* collection = qobject_cast<const TCollection*>(RTTIObject());
    return rtl::ClassName(collection->ItemClass()).mid(1);
}

TXMLObjectMapper* TXMLObjectMapper::direct(TCustomXMLMapper& mapper) {
    // A descendant may give its own text methods; this class's own are called without the
    // detour through text.
    return mapper.metaObject() == &staticMetaObject ? static_cast<TXMLObjectMapper*>(&mapper)
                                                    : nullptr;
}

void TXMLObjectMapper::writeNested(String& out, QObject* object, const String& tagName) {
    TCustomXMLMapper& mapper = nested(object, tagName);
    if (TXMLObjectMapper* same = direct(mapper))
        same->writeXML(out);
    else
        out += mapper.GetXML();
}

TXNode* TXMLObjectMapper::Node() const {
    if (hasUnbuilt_) {
        // Flag and text are given up before parsing, so each assignment is built at most once,
        // even if parsing throws.
        hasUnbuilt_ = false;
        // Must precede setXML: new child nodes copy this setting from their parent as they are
        // made.
        node_->setShortTags(true);
        node_->setXML(std::exchange(unbuilt_, String()));
    }
    return node_.get();
}

// A mapper of this very class continues on the parsed element; a descendant gets the element as
// text through its own SetXML.
template <class Element>
void TXMLObjectMapper::readNested(QObject* object, const String& tagName, const Element& element) {
    TCustomXMLMapper& mapper = nested(object, tagName);
    if (TXMLObjectMapper* same = direct(mapper))
        same->readNode(element);
    else
        mapper.SetXML(element.XML());
}

String TXMLObjectMapper::GetXML() {
    String text;
    writeXML(text);
    return text;
}

void TXMLObjectMapper::writeXML(String& out) {
    const bool anyInTag = !InTagProperties().isEmpty();
    const QStringList inTag = anyInTag ? splitInTag(InTagProperties()) : QStringList();
    out += u'<';
    out += TagName();
    // readCollection and readComponents choose the class to create by this attribute, so their
    // elements need it to be read back.
    if (ShowType()) {
        out += u" TYPE=\"";
        out += TagClassType();
        out += u'"';
    }
    if (!ObjectID().isEmpty()) {
        out += u" ID=\"";
        out += ObjectID();
        out += u'"';
    }
    if (anyInTag)
        for (int i = 0; i < propertyCount(); ++i)
            if (isInTag(i, inTag)) {
                out += u' ';
                out += propertynames(i);
                out += u"=\"";
                out += rtl::GetPropText(RTTIObject(), PropInfo(i));
                // The blank here and the one before the next attribute leave an empty token
                // between them, which the node reader drops because it has no "=".
                out += u"\" ";
            }
    out += u'>';
    out += LineEnd;

    for (int i = 0; i < propertyCount(); ++i)
        if (propertyTypes(i) != tkClass && !(anyInTag && isInTag(i, inTag)))
            appendElement(out, propertynames(i), rtl::GetPropText(RTTIObject(), PropInfo(i)));
    // A second pass, so nested objects follow all simple values whatever the property order.
    for (int i = 0; i < propertyCount(); ++i) {
        if (propertyTypes(i) != tkClass)
            continue;
        const String name = propertynames(i);
        // An empty object property gets no element, so reading the text back leaves that property
        // untouched.
        if (QObject* object = ChildObject(name))
            renaming([&] { return QStringLiteral("Error Outputting for property [%1]").arg(name); },
                     [&] { writeNested(out, object, name); });
    }

    // For an object already met further up, lines, items and components are left out too. If A
    // holds B and B holds A, the inner A is just an opening and a closing tag, and the recursion
    // ends.
    QObject* target = Repeated() ? nullptr : RTTIObject();
    if (const auto* lines = qobject_cast<const TStrings*>(target))
        for (int i = 0; i < lines->Count(); ++i) {
            out += u"<LINE INDEX=\"";
            out += String::number(i);
            out += u"\">";
            out += lines->Strings(i);
            out += u"</LINE>";
        }
    if (const auto* collection = qobject_cast<const TCollection*>(target)) {
        const String tag = itemTag();
        for (int i = 0; i < collection->Count(); ++i)
            writeNested(out, collection->Items(i), tag);
    }
    if (xml::IsComponent(target)) {
        if (const QList<QObject*> owned = xml::OwnedComponents(target); !owned.isEmpty()) {
            out += u"<_COMPONENTS>";
            // The trimmed name becomes the tag, from which readComponents names the new component.
            for (QObject* component : owned)
                writeNested(out, component, rtl::Trim(component->objectName()));
            out += u"</_COMPONENTS>";
        }
    }
    out += u"</";
    out += TagName();
    out += u'>';
    out += LineEnd;
}

void TXMLObjectMapper::SetXML(const String& text) {
    // With a text still waiting for Node(), the new one simply replaces it and the old one is
    // never built into the published tree.
    if (!hasUnbuilt_ && !node_->BuildChildren()) {
        // The tree does not take new text: what is read is the tree as it stands.
        node_->setShortTags(true);
        readNode(*node_);
        return;
    }
    // Stored before reading, so Node() reflects this text even when the read fails halfway.
    unbuilt_ = text;
    hasUnbuilt_ = true;
    const TXReadTree tree(text, true);
    readNode(tree.Root());
}

template <class Element> void TXMLObjectMapper::readNode(const Element& node) {
    // The same stop as in writing: an object met again on its own path is not read a second time.
    if (!RTTIObject() || Repeated())
        return;
    const bool anyInTag = !InTagProperties().isEmpty();
    const QStringList inTag = anyInTag ? splitInTag(InTagProperties()) : QStringList();
    // Properties drive the loop, so elements that match none are ignored and properties without an
    // element keep their values.
    for (int i = 0; i < propertyCount(); ++i) {
        const String name = propertynames(i);
        // Such a property comes from the attribute alone; an element of the same name is not
        // consulted.
        if (anyInTag && isInTag(i, inTag)) {
            if (String value; findValue(node, name, value))
                SetValue(name, value);
            continue;
        }
        const int found = node.IndexByName(name);
        if (found < 0)
            continue;
        // An object property that held nothing at binding time is skipped although its element is
        // present; no object is created for it.
        const auto* element = node.ChildNode(found);
        if (propertyTypes(i) != tkClass)
            SetListedValue(i, element->StoredValue());
        else if (QObject* object = ChildObject(name))
            readNested(object, name, *element);
    }
    // INDEX is not read; the order of the elements decides the order of the lines.
    if (auto* lines = qobject_cast<TStrings*>(RTTIObject())) {
        lines->Clear();
        for (int i = 0; i < node.ChildNodeCount(); ++i)
            lines->Add(node.ChildNode(i)->Body());
    }
    if (qobject_cast<TCollection*>(RTTIObject()))
        readCollection(node);
    if (xml::IsComponent(RTTIObject()))
        readComponents(node);
}

template <class Element> void TXMLObjectMapper::readCollection(const Element& node) {
    auto* collection = qobject_cast<TCollection*>(RTTIObject());
    const String tag = itemTag();
    collection->Clear();
    for (int i = 0; i < node.ChildNodeCount(); ++i) {
        const auto* element = node.ChildNode(i);
        // This also passes over the collection's own simple properties, which stand as childless
        // elements beside the items.
        if (element->ChildNodeCount() == 0)
            continue;
        const String type = typeOf(*element);
        renaming([&] { return QStringLiteral("Error Handling class [%1]").arg(type); },
                 [&] {
                     // Held here until the cast proves it an item, so the throw below frees an
                     // instance of a wrong class.
                     std::unique_ptr<QObject> made(
                         rtl::CreateInstance(rtl::FindClass(type), collection));
                     auto* item = qobject_cast<TCollectionItem*>(made.get());
                     if (!item)
                         throw EClassCreateError(
                             QStringLiteral("%1 is no collection item class").arg(type));
                     // Released before the collection takes the item, to avoid a second owner. The
                     // item joins before it is filled, so a failure in readNested leaves it there
                     // partly read.
                     made.release();
                     item->setCollection(collection);
                     readNested(item, tag, *element);
                 });
    }
}

template <class Element> void TXMLObjectMapper::readComponents(const Element& node) {
    const int found = node.IndexByName(QStringLiteral("_COMPONENTS"));
    if (found < 0)
        return;
    const auto* list = node.ChildNode(found);
    for (int i = 0; i < list->ChildNodeCount(); ++i) {
        const auto* element = list->ChildNode(i);
        const TClass cls = rtl::FindClass(typeOf(*element));
        // TYPE gives the class and the tag the name: tag Timer1 with TYPE TTimer asks for a TTimer
        // named Timer1. It must exist before readNested can bind to it.
        QObject* component = xml::CreateOwnedComponent(cls, RTTIObject(), element->Tag());
        readNested(component, element->Tag(), *element);
    }
}

String TXMLObjectMapper::GetSchema() {
    return QStringLiteral("<Not Supported/>");
}

void TXMLObjectMapper::SetSchema(const String&) {}

String TUtilityXML::ObjectToXML(QObject* ARTTIObject, bool InclXmlHeader) {
    TXMLObjectMapper mapper;
    mapper.setRTTIObject(ARTTIObject);
    const String xml = mapper.GetXML();
    return InclXmlHeader ? XmlHeader + LineEnd + xml : xml;
}

void TUtilityXML::XMLToObject(QObject* ARTTIObject, const String& AXML) {
    TXMLObjectMapper mapper;
    mapper.setRTTIObject(ARTTIObject);
    String text = AXML;
    if (text.startsWith(XmlHeader)) {
        // Starting at 1 skips the header's own "<". In text from ObjectToXML the header takes 21
        // characters and the line end 2, so the root is found at 23.
        const qsizetype next = text.indexOf(u'<', 1);
        text = next < 0 ? String() : text.mid(next);
    }
    mapper.SetXML(text);
}
