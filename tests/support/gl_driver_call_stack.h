#pragma once
// Whether the code running now was called through the GL driver (Mesa, its LLVM shader compiler):
// how the allocation counts of the tests and the timedemo tell the driver's allocations from the
// engine's. Slow (it walks the call stack); meant for the rare allocation, not for every call.

bool CalledFromGlDriver();
