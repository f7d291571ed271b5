set(_rd ${CMAKE_SOURCE_DIR}/port/romdata)
zp2_plain_test(romdata_decoders_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoders_test.cpp ${CMAKE_CURRENT_LIST_DIR}/decoders_differential_test.cpp
  ${_rd}/lzss.cpp ${_rd}/lzhuf.cpp ${CMAKE_SOURCE_DIR}/bench/lz_reference.cpp)
set(_rd_unpack ${_rd}/lzss.cpp ${_rd}/lzhuf.cpp ${_rd}/unpack.cpp ${_rd}/image.cpp ${_rd}/lzhuf_requests.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
zp2_plain_test(romdata_unpack_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/unpack_test.cpp ${_rd_unpack})
# Its own binary: the comparison switch is read once per process.
zp2_plain_test(romdata_lzhuf_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzhuf_check_test.cpp ${_rd_unpack}
  ENV ZP2_GAME_LZHUF=1)
# Translation and fill touch the game's memory: fixed-layout binaries.
zp2_fixed_test(romdata_translate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/translate_test.cpp)
zp2_fixed_test(romdata_fill_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fill_test.cpp)
