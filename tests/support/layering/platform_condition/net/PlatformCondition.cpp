// A subsystem that compiles differently per processor.
#include <cstdint>
#ifdef __x86_64__
constexpr int kWidth = 64;
#endif
