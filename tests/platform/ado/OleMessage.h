#pragma once
// The message of the EOleException that `action` raises; empty when it raises none.

#include "platform/rtl/Exception.h"

#include <QString>

template <typename F> QString OleMessage(F action) {
    try {
        action();
    } catch (const EOleException& e) {
        return e.Message();
    }
    return QString();
}
