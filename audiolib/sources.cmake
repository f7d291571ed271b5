# The host's execution of the audio command list.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/adpcm.cpp ${CMAKE_CURRENT_LIST_DIR}/command_list.cpp)
