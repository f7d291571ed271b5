# Posting into the game's sound-effect request ring, outside the game code section.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundring.cpp)
