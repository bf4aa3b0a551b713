#pragma once
// The runtime reaching up into the loader.
#include "loader/fMain.h"
