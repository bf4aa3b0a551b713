// A library with exports, none of them InitSecurityInterfaceA.

extern "C" int KolvaNoSecurity() {
    return 0;
}
