#pragma once
// How the loopback server reports that it cannot serve: a failure of the running test in the test
// programs (ServerTrouble_gtest.cpp), a line on standard error in kolva_test_httpd
// (ServerTrouble_stderr.cpp). The program links the one it needs.

#include <string>

namespace kolva::test {

void ReportServerTrouble(const std::string& what);

} // namespace kolva::test
