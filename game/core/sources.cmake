# The game core: runtime helpers, heap, ROM reads, the ROM stream and its decoders.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/heap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_read.cpp)
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lz_huffman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_stream.cpp)
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp)
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)
# The maths library, racer placement, the results order and screen fills.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/maths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/racer_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/results_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_fill.cpp)
# The screen list, menu input and fades.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fades.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_list.cpp)
# The game's threads, the scheduler and the screen size.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video.cpp)
# Data modules and resource packs.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packs.cpp)
# The transition thread and the hand-over between the front end and a race.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/transition.cpp)
# The boot screen.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/boot.cpp)
