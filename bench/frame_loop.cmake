# The frame loop's own cost per shown frame.
add_executable(bench_frame_loop ${CMAKE_CURRENT_LIST_DIR}/frame_loop_bench.cpp ${CMAKE_SOURCE_DIR}/port/main/frame_loop.cpp)
target_include_directories(bench_frame_loop PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_frame_loop PRIVATE benchmark::benchmark Threads::Threads)
