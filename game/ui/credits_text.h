#pragma once
// The CREDITS file of the repository as the build embedded it (UTF-8, zero-terminated).

#include <cstddef>

extern const char kCreditsUtf8[];
extern const std::size_t kCreditsUtf8Size;
