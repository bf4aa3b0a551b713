// The sanitizer build's leak suppressions, built into the programs that may open a window, so
// that they run clean without LSAN_OPTIONS. Only the sanitizer build links this file.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // Without a session bus Qt's accessibility bridge makes libdbus try X11 autolaunch, whose
    // failure path leaks its read buffer: libdbus's own, out of our reach.
    return "leak:libdbus-1.so\n";
}

// A suppressed leak is expected, so its tally at exit would only be noise on standard error.
// LSAN_OPTIONS still overrides this.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
