# One heavy audio frame: the library's command list for 36 busy voices and
# the two-section reverb, then its execution (linked like the game: the
# library's records hold routines as 32-bit code addresses).
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_audio_frame ${CMAKE_CURRENT_LIST_DIR}/audio_frame_bench.cpp
  ${_sup}/audio_bank.cpp ${_sup}/audio_list.cpp ${_sup}/adpcm_encoder.cpp ${_sup}/cseq_writer.cpp)
target_link_libraries(bench_audio_frame PRIVATE ${ZP2_RUNTIME_LIBS} benchmark::benchmark Threads::Threads)
target_include_directories(bench_audio_frame PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_audio_frame)
