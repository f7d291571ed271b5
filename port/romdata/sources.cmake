list(APPEND ZP2_PORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lzss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unpack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autotype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_intake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_load.cpp)
# ROM intake reads .zip files from memory through libzip.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_LIBZIP)
  pkg_check_modules(ZP2_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
list(APPEND ZP2_PORT_LIBS PkgConfig::ZP2_LIBZIP)
