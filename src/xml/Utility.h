#pragma once
// The whole of TUtility, its object-XML entry points included (TUtility::ObjectToXML,
// TUtility::XMLToObject): one include for callers of the foundation's helpers and the mapping.

#include "foundation/u_Utility.h"
#include "xml/XMLMapper.h"
