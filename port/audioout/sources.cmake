# The output path from the game's audio buffers to the platform player.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout.cpp)
