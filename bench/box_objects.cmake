# A frame of the box rows' objects: ambient sound boxes heard from four views
# and eight of each mover and sprite sub-kind updated and drawn for one view,
# beside an empty object pass.
add_executable(bench_box_objects ${CMAKE_CURRENT_LIST_DIR}/box_objects_bench.cpp)
zp2_link_runtime(bench_box_objects)
target_link_libraries(bench_box_objects PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_box_objects)
