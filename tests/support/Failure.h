#pragma once
// What a step raised, for tests that compare failures as text.

#include "platform/rtl/Exception.h"

#include <QString>
#include <functional>

namespace kolva::test {

// "<class name>: <message>" of the Exception that `step` raises, or "no failure".
inline QString FailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("no failure");
}

} // namespace kolva::test
