#pragma once
// What a component file says of itself: the name, product and file version in its version
// resource. These texts lie inside the signed content, so once the signature holds they are the
// publisher's word on what the file is, unlike the name it was downloaded under.

#include "platform/rtl/String.h"

#include <QtGlobal>
#include <array>

namespace vantu {

// The ProductName every component file carries in its version resource.
inline const String ComponentProductName = QStringLiteral("Vantu");

struct ComponentIdentity {
    bool hasVersionResource = false;
    // OriginalFilename; InternalName when the resource has no OriginalFilename.
    String fileName;
    String productName;
    // FileVersion as written, e.g. "1.10.0.0".
    String fileVersion;

    // True when fileName is `componentFile`'s file name ("vantu2011.exe"), and when
    // productName is ComponentProductName; texts compared without regard to case or surrounding
    // blanks.
    bool NamesFile(const String& componentFile) const;
    bool NamesProduct() const;
    // True when fileVersion reads as a version number, which `number` then holds.
    bool ReadVersion(std::array<quint16, 4>& number) const;
};

// The identity in `fileName`'s version resource, read from its Dutch (041304E4) string table as
// TUtility::GetFileInfo reads it. A missing file, or one without a version resource, gives
// hasVersionResource false and empty texts. Never raises.
ComponentIdentity ReadComponentIdentity(const String& fileName);

} // namespace vantu
