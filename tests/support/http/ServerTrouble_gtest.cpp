/*
 * Records a server problem as a non-fatal failure of the running test.
 */
#include "support/http/ServerTrouble.h"

#include <gtest/gtest.h>

namespace kolva::test {

void ReportServerTrouble(const std::string& what) {
    ADD_FAILURE() << what;
}

} // namespace kolva::test
