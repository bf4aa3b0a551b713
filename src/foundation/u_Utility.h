#pragma once
// TUtility: the foundation library's class-level helpers, one topic per base. The object-XML
// entry points need the xml library: include "xml/Utility.h" to call them.

#include "foundation/UtilityCredentials.h"
#include "foundation/UtilityDebug.h"
#include "foundation/UtilityDiagnostics.h"
#include "foundation/UtilityFiles.h"
#include "foundation/UtilityFormat.h"
#include "foundation/UtilityHtml.h"
#include "foundation/UtilityObjectXml.h"
#include "foundation/UtilityPaths.h"
#include "foundation/UtilityPersonal.h"
#include "foundation/UtilityProcess.h"
#include "foundation/UtilityStart.h"
#include "foundation/UtilitySystem.h"
#include "foundation/UtilityText.h"
#include "foundation/UtilityUi.h"
#include "foundation/WinDetect.h"

struct TUtility : TUtilityPaths,
                  TUtilityStart,
                  TUtilityDiagnostics,
                  TUtilityDebug,
                  TUtilitySystem,
                  TUtilityHtml,
                  TUtilityPersonal,
                  TUtilityFormat,
                  TUtilityText,
                  TUtilityProcess,
                  TUtilityFiles,
                  TUtilityCredentials,
                  TUtilityUi,
                  TUtilityObjectXml {
    TUtility() = delete;
};
