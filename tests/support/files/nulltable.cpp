// A security library whose InitSecurityInterfaceA has no function table to give.

extern "C" void* InitSecurityInterfaceA() {
    return nullptr;
}
