#pragma once
// Numbers from text under regional settings.

#include "platform/rtl/FormatSettings.h"

namespace rtl {

// Reads a number written with the decimal separator of `settings`, its thousands separator
// optionally grouping the whole part in threes, an optional exponent and blanks around it.
bool TryStrToFloat(const String& text, double& value,
                   const TFormatSettings& settings = FormatSettings());

} // namespace rtl
