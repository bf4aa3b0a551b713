#include "xml/XMLMapper.h"

#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Strings.h"
#include "xml/Components_p.h"

namespace {

const String LineEnd = QStringLiteral("\r\n");
const String XmlHeader = QStringLiteral("<?xml version=\"1.0\"?>");

// The names of InTagProperties: split at every comma and trimmed; a last part only when it is
// not empty.
QStringList splitInTag(const String& list) {
    const QStringList parts = list.split(u',');
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); ++i) {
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

} // namespace

TXMLObjectMapper::TXMLObjectMapper() : node_(std::make_unique<TXNode>()) {}

TXMLObjectMapper::~TXMLObjectMapper() = default;

TCustomXMLMapper& TXMLObjectMapper::nested(QObject* target, const String& tagName) {
    // NestedCache is an instance of this object's own class, hence a mapper.
    auto& mapper = static_cast<TCustomXMLMapper&>(BindNested(target));
    mapper.setTagName(tagName);
    return mapper;
}

bool TXMLObjectMapper::isInTag(int index, const QStringList& inTagNames) const {
    return propertyTypes(index) != tkClass &&
           inTagNames.contains(propertynames(index), Qt::CaseInsensitive);
}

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

void TXMLObjectMapper::readNested(QObject* object, const String& tagName, const TXNode& element) {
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
                out += u"\" ";
            }
    out += u'>';
    out += LineEnd;

    for (int i = 0; i < propertyCount(); ++i)
        if (propertyTypes(i) != tkClass && !(anyInTag && isInTag(i, inTag)))
            appendElement(out, propertynames(i), rtl::GetPropText(RTTIObject(), PropInfo(i)));
    for (int i = 0; i < propertyCount(); ++i) {
        if (propertyTypes(i) != tkClass)
            continue;
        const String name = propertynames(i);
        if (QObject* object = ChildObject(name))
            renaming([&] { return QStringLiteral("Error Outputting for property [%1]").arg(name); },
                     [&] { writeNested(out, object, name); });
    }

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
    node_->setShortTags(true);
    node_->setXML(text);
    readNode(*node_);
}

void TXMLObjectMapper::readNode(const TXNode& node) {
    if (!RTTIObject() || Repeated())
        return;
    const bool anyInTag = !InTagProperties().isEmpty();
    const QStringList inTag = anyInTag ? splitInTag(InTagProperties()) : QStringList();
    for (int i = 0; i < propertyCount(); ++i) {
        const String name = propertynames(i);
        if (anyInTag && isInTag(i, inTag)) {
            if (node.Properties()->IndexOfName(name) >= 0)
                SetValue(name, node.Properties()->Values(name));
            continue;
        }
        const int found = node.IndexByName(name);
        if (found < 0)
            continue;
        const TXNode* element = node.ChildNode(found);
        if (propertyTypes(i) != tkClass)
            SetListedValue(i, element->StoredValue());
        else if (QObject* object = ChildObject(name))
            readNested(object, name, *element);
    }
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

void TXMLObjectMapper::readCollection(const TXNode& node) {
    auto* collection = qobject_cast<TCollection*>(RTTIObject());
    const String tag = itemTag();
    collection->Clear();
    for (int i = 0; i < node.ChildNodeCount(); ++i) {
        const TXNode* element = node.ChildNode(i);
        if (element->ChildNodeCount() == 0)
            continue;
        const String type = element->Properties()->Values(QStringLiteral("TYPE"));
        renaming([&] { return QStringLiteral("Error Handling class [%1]").arg(type); },
                 [&] {
                     std::unique_ptr<QObject> made(
                         rtl::CreateInstance(rtl::FindClass(type), collection));
                     auto* item = qobject_cast<TCollectionItem*>(made.get());
                     if (!item)
                         throw EClassCreateError(
                             QStringLiteral("%1 is no collection item class").arg(type));
                     made.release();
                     item->setCollection(collection);
                     readNested(item, tag, *element);
                 });
    }
}

void TXMLObjectMapper::readComponents(const TXNode& node) {
    const int found = node.IndexByName(QStringLiteral("_COMPONENTS"));
    if (found < 0)
        return;
    const TXNode* list = node.ChildNode(found);
    for (int i = 0; i < list->ChildNodeCount(); ++i) {
        const TXNode* element = list->ChildNode(i);
        const TClass cls = rtl::FindClass(element->Properties()->Values(QStringLiteral("TYPE")));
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
        const qsizetype next = text.indexOf(u'<', 1);
        text = next < 0 ? String() : text.mid(next);
    }
    mapper.SetXML(text);
}
