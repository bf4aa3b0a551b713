// The operating system's services, which link no SQLite, reaching into the registry beside them.
#include "platform/registry/Settings.h"
