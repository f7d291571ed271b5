# The fire simulation of four flame texture sets per logic tick and their
# rebuild, beside one set; and one smoke plume's draw for one view.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_flames ${CMAKE_CURRENT_LIST_DIR}/flames_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_flames)
target_link_libraries(bench_flames PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_flames)
