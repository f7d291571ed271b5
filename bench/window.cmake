# The frame limiter's real rate at 60 and 144 frames per second.
add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp)
target_include_directories(bench_window PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_window PRIVATE benchmark::benchmark)
