# The object list's update pass and one view's draw pass over 600 objects,
# beside both passes over an empty list; the pools' calls do nothing.
add_executable(bench_object_passes ${CMAKE_CURRENT_LIST_DIR}/object_passes_bench.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_object_passes PRIVATE ${_runtime})
zp2_objects(zp2_game_bench_object_passes SOURCES ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
target_link_libraries(bench_object_passes PRIVATE zp2_game_bench_object_passes benchmark::benchmark Threads::Threads)
target_include_directories(bench_object_passes PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_object_passes)
