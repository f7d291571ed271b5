# The host's execution of the audio command list.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/adpcm.cpp ${CMAKE_CURRENT_LIST_DIR}/command_list.cpp)
# The synthesizer: heap, lists, event queue, voices and the audio frame.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/synth_core.cpp ${CMAKE_CURRENT_LIST_DIR}/event_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/synth.cpp ${CMAKE_CURRENT_LIST_DIR}/voices.cpp)
# The voice filters: sample loading, resampler and envelope mixer.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_load.cpp ${CMAKE_CURRENT_LIST_DIR}/resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/envmixer.cpp)
# The buses, the output save and the reverb.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/buses.cpp ${CMAKE_CURRENT_LIST_DIR}/reverb.cpp)
# The sound player (effects).
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_player.cpp)
# The sequence reader and player (music), and the game's entry points.
list(APPEND ZP2_AUDIOLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/cseq.cpp ${CMAKE_CURRENT_LIST_DIR}/seq_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_points.cpp)
