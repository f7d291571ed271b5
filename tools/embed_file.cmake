# zp2_embed_file(<input> <output .cpp> <symbol>): writes a C++ source holding
# the file's bytes as `extern const unsigned char <symbol>[]` and its length
# as `<symbol>_size`. Run at configure time; the output is only rewritten
# when its text changes, and a changed input configures again.
function(zp2_embed_file input output symbol)
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR byteCount "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 32 bytes so compilers and editors cope.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  set(text "// Made from ${input} by tools/embed_file.cmake.\n#include <cstddef>\n")
  string(APPEND text "extern const unsigned char ${symbol}[] = {\n${bytes}\n};\n")
  string(APPEND text "extern const size_t ${symbol}_size = ${byteCount};\n")
  set(current "")
  if(EXISTS ${output})
    file(READ ${output} current)
  endif()
  if(NOT current STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
