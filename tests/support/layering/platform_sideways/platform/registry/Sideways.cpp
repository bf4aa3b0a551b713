// The registry, which the account check stands on, reaching into the account check.
#include "platform/accounts/NtlmAccountStore.h"
