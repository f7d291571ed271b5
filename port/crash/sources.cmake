list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/unimplemented.cpp ${CMAKE_CURRENT_LIST_DIR}/crash.cpp)
# The stand-in for a game routine goes into the game code section, as the
# routine would: its object library's name marks it as game code.
zp2_objects(zp2_game_crash SOURCES ${CMAKE_CURRENT_LIST_DIR}/unknown_call.cpp)
list(APPEND ZP2_PORT_LIBS $<TARGET_OBJECTS:zp2_game_crash>)
