# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedText.cmake
#
# Writes a C++ source that defines `const char <SYMBOL>[]` (the bytes of INPUT followed by a zero)
# and `const std::size_t <SYMBOL>Size` (their count without the zero), so a text file of the
# repository becomes part of a program. The output is rewritten only when it changes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
set(text "// Generated from ${name} by cmake/EmbedText.cmake; do not edit.\n#include <cstddef>\n\n")
string(APPEND text "extern const char ${SYMBOL}[] = {${bytes}'\\0'};\n")
string(APPEND text "extern const std::size_t ${SYMBOL}Size = ${size};\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
