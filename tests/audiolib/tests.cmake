set(_audio_exec ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
zp2_plain_test(audio_exec_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exec_test.cpp ${_audio_exec})
zp2_plain_test(audio_exec_stats_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exec_stats_test.cpp ${_audio_exec})
# The synthesizer, linked like the game: its records hold routines as 32-bit code addresses.
zp2_fixed_test(audio_synth_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/synth_core_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/voices_test.cpp)
# The voice filters with the executor in the loop; the PC music's voice hook watched.
zp2_fixed_test(audio_filters_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_load_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resample_test.cpp ${CMAKE_CURRENT_LIST_DIR}/envmixer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bank_kit_test.cpp WRAP zp2_pcm_voice zp2_pcsfx_has)
zp2_fixed_test(audio_eqpower_image_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/eqpower_image_test.cpp)
# The buses, the output save and the reverb, with the executor in the loop.
zp2_fixed_test(audio_buses_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/buses_test.cpp)
# The sound player through the whole chain; its own program: it installs a game image.
zp2_fixed_test(audio_sound_player_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_player_test.cpp)
# The sequence reader against the kit's writer, and the sequence player through the whole chain.
zp2_fixed_test(audio_seq_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cseq_test.cpp)
zp2_fixed_test(audio_seq_player_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/seq_player_test.cpp
  WRAP alSynStartVoiceParams alSynSetVol alSynSetPitch alSynSetPan alSynSetFXMix)
# The game's entry points, every library call they make replaced by a recording fake.
zp2_fixed_test(audio_entry_points_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_points_test.cpp
  WRAP alUnlink alLink alInit alCSeqNew alCSPNew alCSPSetBank alCSPSetChlPriority alCSPSetSeq alCSPPlay
  alCSPGetState alCSPSetVol alCSPStop alSndpNew alSndpAllocate alSndpDeallocate alSndpSetSound alSndpPlay
  alSndpStop alSndpGetState alSndpSetPitch alSndpSetPriority alSndpSetVol alSndpSetPan alSndpSetFXMix
  alAudioFrame zp2_pcm_play zp2_pcm_stop zp2_pcm_vol)
# Music and effects end to end through the entry points, the executor and SDL's disk output.
zp2_fixed_test(audio_music_end_to_end_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_end_to_end_test.cpp)
