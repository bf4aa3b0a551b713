// The enumerations, whose library links none of the subsystems, using one of them.
#include "net/u_InternetTester.h"
