# A frame of the track's level objects: flash lights, particle emitters,
# moving lights and trackside camera points updated and drawn for one view,
# beside an empty object pass.
add_executable(bench_track_objects ${CMAKE_CURRENT_LIST_DIR}/track_objects_bench.cpp)
zp2_link_runtime(bench_track_objects)
target_link_libraries(bench_track_objects PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_track_objects)
