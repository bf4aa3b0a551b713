/*
 * Defines the mapper base's defaulted constructor and destructor out of line.
 */
#include "xml/CustomXMLMapper.h"

TCustomXMLMapper::TCustomXMLMapper() = default;

TCustomXMLMapper::~TCustomXMLMapper() = default;
