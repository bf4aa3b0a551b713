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

template <class Step> void renaming(const String& message, Step step) {
    try {
        step();
    } catch (Exception& e) {
        e.setMessage(message);
        throw;
    }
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

String TXMLObjectMapper::GetXML() {
    const QStringList inTag = splitInTag(InTagProperties());
    String text = u'<' + TagName();
    if (ShowType())
        text += QStringLiteral(" TYPE=\"") + TagClassType() + u'"';
    if (!ObjectID().isEmpty())
        text += QStringLiteral(" ID=\"") + ObjectID() + u'"';
    if (!InTagProperties().isEmpty())
        for (int i = 0; i < propertyCount(); ++i)
            if (isInTag(i, inTag))
                text += u' ' + propertynames(i) + QStringLiteral("=\"") +
                        GetValue(propertynames(i)) + QStringLiteral("\" ");
    text += u'>' + LineEnd;

    for (int i = 0; i < propertyCount(); ++i) {
        const String name = propertynames(i);
        if (propertyTypes(i) != tkClass && !isInTag(i, inTag))
            text +=
                u'<' + name + u'>' + GetValue(name) + QStringLiteral("</") + name + u'>' + LineEnd;
    }
    for (int i = 0; i < propertyCount(); ++i) {
        const String name = propertynames(i);
        if (propertyTypes(i) != tkClass)
            continue;
        if (QObject* object = ChildObject(name))
            renaming(QStringLiteral("Error Outputting for property [%1]").arg(name),
                     [&] { text += nested(object, name).GetXML(); });
    }

    QObject* target = Repeated() ? nullptr : RTTIObject();
    if (const auto* lines = qobject_cast<const TStrings*>(target))
        for (int i = 0; i < lines->Count(); ++i)
            text += QStringLiteral("<LINE INDEX=\"%1\">").arg(i) + lines->Strings(i) +
                    QStringLiteral("</LINE>");
    if (const auto* collection = qobject_cast<const TCollection*>(target)) {
        const String tag = itemTag();
        for (int i = 0; i < collection->Count(); ++i)
            text += nested(collection->Items(i), tag).GetXML();
    }
    if (xml::IsComponent(target)) {
        if (const QList<QObject*> owned = xml::OwnedComponents(target); !owned.isEmpty()) {
            text += QStringLiteral("<_COMPONENTS>");
            for (QObject* component : owned)
                text += nested(component, rtl::Trim(component->objectName())).GetXML();
            text += QStringLiteral("</_COMPONENTS>");
        }
    }
    return text + QStringLiteral("</") + TagName() + u'>' + LineEnd;
}

void TXMLObjectMapper::SetXML(const String& text) {
    node_->setShortTags(true);
    node_->setXML(text);
    if (!RTTIObject() || Repeated())
        return;
    const QStringList inTag = splitInTag(InTagProperties());
    for (int i = 0; i < propertyCount(); ++i) {
        const String name = propertynames(i);
        if (isInTag(i, inTag)) {
            if (node_->Properties()->IndexOfName(name) >= 0)
                SetValue(name, node_->Properties()->Values(name));
            continue;
        }
        const int found = node_->IndexByName(name);
        if (found < 0)
            continue;
        const TXNode* element = node_->ChildNode(found);
        if (propertyTypes(i) != tkClass)
            SetValue(name, element->StoredValue());
        else if (QObject* object = ChildObject(name))
            nested(object, name).SetXML(element->XML());
    }
    if (auto* lines = qobject_cast<TStrings*>(RTTIObject())) {
        lines->Clear();
        for (int i = 0; i < node_->ChildNodeCount(); ++i)
            lines->Add(node_->ChildNode(i)->Body());
    }
    if (qobject_cast<TCollection*>(RTTIObject()))
        readCollection();
    if (xml::IsComponent(RTTIObject()))
        readComponents();
}

void TXMLObjectMapper::readCollection() {
    auto* collection = qobject_cast<TCollection*>(RTTIObject());
    const String tag = itemTag();
    collection->Clear();
    for (int i = 0; i < node_->ChildNodeCount(); ++i) {
        const TXNode* element = node_->ChildNode(i);
        if (element->ChildNodeCount() == 0)
            continue;
        const String type = element->Properties()->Values(QStringLiteral("TYPE"));
        renaming(QStringLiteral("Error Handling class [%1]").arg(type), [&] {
            std::unique_ptr<QObject> made(rtl::CreateInstance(rtl::FindClass(type), collection));
            auto* item = qobject_cast<TCollectionItem*>(made.get());
            if (!item)
                throw EClassCreateError(QStringLiteral("%1 is no collection item class").arg(type));
            made.release();
            item->setCollection(collection);
            nested(item, tag).SetXML(element->XML());
        });
    }
}

void TXMLObjectMapper::readComponents() {
    const int found = node_->IndexByName(QStringLiteral("_COMPONENTS"));
    if (found < 0)
        return;
    const TXNode* list = node_->ChildNode(found);
    for (int i = 0; i < list->ChildNodeCount(); ++i) {
        const TXNode* element = list->ChildNode(i);
        const TClass cls = rtl::FindClass(element->Properties()->Values(QStringLiteral("TYPE")));
        QObject* component = xml::CreateOwnedComponent(cls, RTTIObject(), element->Tag());
        nested(component, element->Tag()).SetXML(element->XML());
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
