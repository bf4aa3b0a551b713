#pragma once
// TUtility: the foundation library's class-level helpers, one topic per base.

#include "foundation/UtilityDiagnostics.h"
#include "foundation/UtilityPaths.h"
#include "foundation/UtilityStart.h"

struct TUtility : TUtilityPaths, TUtilityStart, TUtilityDiagnostics {
    TUtility() = delete;
};
