# Writes the file IN into the header OUT as the bytes of a constant named NAME, so that a file
# kept as itself in the source tree (a stylesheet) is compiled into the program unchanged.
# Run as: cmake -DIN=... -DOUT=... -DNAME=... -P embed_text.cmake
file(READ "${IN}" hex HEX)
get_filename_component(source "${IN}" NAME)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUT}"
  "// Made by cmake/embed_text.cmake from ${source}.\n#pragma once\n\n#include <string_view>\n\n"
  "inline constexpr char ${NAME}Bytes[] = {\n    ${bytes}};\n"
  "inline constexpr std::string_view ${NAME}(${NAME}Bytes, sizeof ${NAME}Bytes);\n")
