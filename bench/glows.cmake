# The light glows' frame: the projection pass, the flare pass and the
# occlusion test over 32 glows in one view, beside the same over none.
add_executable(bench_glows ${CMAKE_CURRENT_LIST_DIR}/glows_bench.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_glows PRIVATE ${_runtime})
zp2_objects(zp2_game_bench_glows SOURCES ${CMAKE_SOURCE_DIR}/game/track/glows.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp)
target_link_libraries(bench_glows PRIVATE zp2_game_bench_glows benchmark::benchmark Threads::Threads)
target_include_directories(bench_glows PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_glows)
