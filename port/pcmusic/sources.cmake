list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_text.cpp ${CMAKE_CURRENT_LIST_DIR}/discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player.cpp ${CMAKE_CURRENT_LIST_DIR}/requested_song.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ogg_stream.cpp)
# The soundtracks are decoded with libvorbisfile.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_VORBISFILE)
  pkg_check_modules(ZP2_VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
endif()
list(APPEND ZP2_PORT_LIBS PkgConfig::ZP2_VORBISFILE)
