# The shot pool's frame: a full pool stepped among 8 racers with the track
# test and drawn for two views, beside the same pool stepped with neither.
add_executable(bench_shots ${CMAKE_CURRENT_LIST_DIR}/shots_bench.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_shots PRIVATE ${_runtime})
zp2_objects(zp2_game_bench_shots SOURCES ${CMAKE_SOURCE_DIR}/game/weapons/shots.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/shot_draw.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp)
target_link_libraries(bench_shots PRIVATE zp2_game_bench_shots benchmark::benchmark Threads::Threads)
target_include_directories(bench_shots PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_shots)
