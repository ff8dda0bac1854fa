/*
 * Asks the dynamic loader which library holds each of up to 47 callers on the stack, and looks for
 * parts of driver library names in its path.
 */
#include "tests/support/gl_driver_call_stack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstring>

bool CalledFromGlDriver()
{
    void* frames[48];
    const int n = backtrace(frames, 48);
    // Frame 0 is this function itself.
    for (int i = 1; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fname &&
            (std::strstr(info.dli_fname, "LLVM") || std::strstr(info.dli_fname, "dri") ||
             std::strstr(info.dli_fname, "gallium") || std::strstr(info.dli_fname, "libGL")))
            return true;
    }
    return false;
}
