/*
 * Writes a server problem to standard error, apart from the address on standard output.
 */
#include "support/http/ServerTrouble.h"

#include <cstdio>

namespace kolva::test {

void ReportServerTrouble(const std::string& what) {
    std::fprintf(stderr, "kolva_test_httpd: %s\n", what.c_str());
}

} // namespace kolva::test
