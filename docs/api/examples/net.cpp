// The example of the page Kolva::net (docs/api/net.md), compiled by scripts/consumer-check.sh.

#include "net/u_InternetTester.h"

bool UpdateServerAnswers(QObject* owner, String& why) {
    //! [example]
    // At most 15 seconds; the application's events go on meanwhile.
    auto* tester = new InternetTesterT(owner); // the owner destroys it
    if (tester->Test() == TestResultaatT::trBeschikbaar)
        return true;
    why = tester->FailureText(); // in Dutch: the address, the cause, the proxy
    return false;
    //! [example]
}
