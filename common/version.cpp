/*
 * Returns the BREZAL_VERSION macro, which the header does not define.
 */
#include "common/version.h"

const char* BrezalVersion() { return BREZAL_VERSION; }
