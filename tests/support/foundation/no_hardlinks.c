// Preloaded into a helper program to make it see a file system without hard links, as FAT,
// exFAT and some network shares are: link() fails with EPERM. With KOLVA_NO_EXCLUSIVE_RENAME
// set, renameat2() refuses RENAME_NOREPLACE as well, as older kernels and some shares do.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h> // RENAME_NOREPLACE
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Says on standard error that the shim was there, so that a test sees it took effect.
static int refuse(const char* what, int error) {
    const ssize_t ignored = write(2, what, strlen(what));
    (void)ignored;
    errno = error;
    return -1;
}

int link(const char* from, const char* to) {
    (void)from;
    (void)to;
    return refuse("no_hardlinks: link refused\n", EPERM);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    (void)flags;
    return refuse("no_hardlinks: link refused\n", EPERM);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if ((flags & RENAME_NOREPLACE) && getenv("KOLVA_NO_EXCLUSIVE_RENAME"))
        return refuse("no_hardlinks: renameat2 refused\n", EINVAL);
    typedef int (*Renameat2)(int, const char*, int, const char*, unsigned);
    Renameat2 next;
    *(void**)&next = dlsym(RTLD_NEXT, "renameat2"); // the POSIX way past ISO C's pointer rule
    return next(fromDir, from, toDir, to, flags);
}
