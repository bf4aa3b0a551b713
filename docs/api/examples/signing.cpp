// The example of the page Kolva::signing (docs/api/signing.md), compiled by
// scripts/consumer-check.sh.

#include "platform/signing/CodeSignature.h"

// Whether a downloaded plug-in may be installed: signed by "tamsolve" under our own root.
bool MayInstall(const String& fileName, String& why) {
    //! [example]
    os::SignaturePolicy policy;
    policy.trustAnchorsFile = QStringLiteral("/etc/kolva/component-anchors.pem");
    policy.publisher = QStringLiteral("tamsolve");
    const os::SignatureCheck check = os::VerifyCodeSignature(fileName, policy);
    if (!check.valid())
        why = check.reason; // in Dutch, e.g. "keten niet vertrouwd: ..."
    return check.valid();
    //! [example]
}
