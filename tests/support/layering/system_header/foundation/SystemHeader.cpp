// The foundation asking the kernel itself instead of platform/os.
#include <QString>
#include <sys/stat.h>
