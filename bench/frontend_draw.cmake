# One front-end screen draw of a per-player page (four rings of 26 items, 16
# lights, backdrop and caption) beside that of a shared 4-item page, on a
# game thread.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_frontend_draw ${CMAKE_CURRENT_LIST_DIR}/frontend_draw_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_frontend_draw)
target_link_libraries(bench_frontend_draw PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_frontend_draw)
