// priority-probe <class>: sets the priority class numbered <class> (the order of TAppPriority)
// and prints "<nice before> <nice after> <class read back>".

#include "foundation/u_Utility.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const int before = getpriority(PRIO_PROCESS, 0);
    TUtility::SetApplicationPriority(TAppPriority(std::atoi(argv[1])));
    const int after = getpriority(PRIO_PROCESS, 0);
    std::printf("%d %d %d\n", before, after, int(TUtility::GetApplicationPriority()));
    return 0;
}
