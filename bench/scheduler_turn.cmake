# One turn of the game's scheduler: a retrace message until every game thread
# waits again, with fake logic and transition threads answering (the rig of
# the scheduler tests, linked like a game test).
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
set(_core ${CMAKE_SOURCE_DIR}/game/core)
add_executable(bench_scheduler_turn ${CMAKE_CURRENT_LIST_DIR}/scheduler_turn_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/game/core/threads_rig.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/call_watch.cpp ${_sup}/child_process.cpp
  ${_sup}/lz_encoders.cpp ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_scheduler_turn PRIVATE ${_runtime})
zp2_objects(zp2_game_bench_scheduler_turn SOURCES ${_core}/threads.cpp ${_core}/scheduler.cpp ${_core}/video.cpp
  ${_core}/heap.cpp ${_core}/runtime.cpp ${_core}/rom_read.cpp)
target_link_libraries(bench_scheduler_turn PRIVATE zp2_game_bench_scheduler_turn benchmark::benchmark Threads::Threads)
target_include_directories(bench_scheduler_turn PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
foreach(f func_80086DD8 func_80088048 func_80087EAC func_8004D358 func_80087DE8 func_800876D8 func_80087318
          func_80087388 func_80087A88 func_80087548 func_80086D28 func_80086A44 func_8004D8C0 func_8004DC24)
  target_link_options(bench_scheduler_turn PRIVATE "LINKER:--wrap=${f}")
endforeach()
zp2_fixed_layout(bench_scheduler_turn)
