# The retrace timer's real tick rate and jitter on this machine.
add_executable(bench_retrace ${CMAKE_CURRENT_LIST_DIR}/retrace_bench.cpp ${CMAKE_SOURCE_DIR}/port/ultra/retrace.cpp)
target_include_directories(bench_retrace PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_retrace PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
