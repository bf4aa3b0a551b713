#pragma once
// TUtility's entry points to the object-XML mapping. The mapping lives in the xml library, which
// stands on the foundation, so these only name it: a caller includes "xml/Utility.h" (TUtility
// with the mapper beside it) and links kolva_xml. Through u_Utility.h alone a call does not
// compile ("incomplete type TUtilityXML"), and the foundation never needs the xml library.

#include "platform/rtl/String.h"

class QObject;
struct TUtilityXML; // xml/XMLMapper.h

struct TUtilityObjectXml {
    // The XML of `ARTTIObject` (none gives <NULL TYPE="nil">), after the line
    // <?xml version="1.0"?> when `InclXmlHeader`. Failures propagate.
    template <typename Mapping = TUtilityXML>
    static String ObjectToXML(QObject* ARTTIObject, bool InclXmlHeader) {
        return Mapping::ObjectToXML(ARTTIObject, InclXmlHeader);
    }
    // Reads `AXML` into the published properties of `ARTTIObject`; a leading
    // <?xml version="1.0"?> is skipped up to the next "<". Failures propagate.
    template <typename Mapping = TUtilityXML>
    static void XMLToObject(QObject* ARTTIObject, const String& AXML) {
        Mapping::XMLToObject(ARTTIObject, AXML);
    }
};
