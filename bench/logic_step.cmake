# One render step of the game-logic thread with eight racers: the code 22
# exchange from a game thread until its reply, the neighbours their
# do-nothing stand-ins.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_logic_step ${CMAKE_CURRENT_LIST_DIR}/logic_step_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/call_watch.cpp ${_sup}/child_process.cpp
  ${_sup}/lz_encoders.cpp ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_logic_step PRIVATE ${_runtime})
zp2_objects(zp2_game_bench_logic_step SOURCES ${CMAKE_SOURCE_DIR}/game/core/logic.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
target_link_libraries(bench_logic_step PRIVATE zp2_game_bench_logic_step benchmark::benchmark Threads::Threads)
target_include_directories(bench_logic_step PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_logic_step)
