#pragma once
// Probing the processor by letting an instruction fault: a segmentation fault handler, in place
// only while the probe runs, recognises the probe's own fault and lets the thread go on past it,
// so nothing unwinds through a signal frame. Every other fault goes to whoever handled it before.
// The processor-specific halves (which instruction, which registers to repair) live in the
// processor's probe file that CMake picks (CpuProbeX86_64.cpp, CpuProbeAarch64.cpp).

#include <cstddef>

namespace os {

// Decides inside the fault handler whether the fault at `faultAddress` is the probe's own and, if
// so, repairs the thread's saved registers in `context` (the handler's ucontext) so that it
// resumes past the fault. Runs in a signal handler: async-signal-safe code only.
using FaultRepair = bool (*)(const void* faultAddress, void* context);

enum class ProbeOutcome { Unavailable, Completed, Faulted };

// Runs `probe(data)` on the calling thread with the handler in place, offering each fault of this
// thread to `repair`. Unavailable when the handler can't be installed. Probes run one at a time
// across the process; the previous handler is back in place on return.
ProbeOutcome RunFaultProbe(FaultRepair repair, void (*probe)(void* data), void* data);

// Places `size` bytes of `code`, a return instruction of this processor, in a buffer on the stack
// and calls it. Where the stack is not executable, fetching it faults and `completeReturn` must
// do in the saved `context` what the return would have done. True when it faulted.
bool ProbeStackCode(const unsigned char* code, std::size_t size,
                    void (*completeReturn)(void* context));

} // namespace os
