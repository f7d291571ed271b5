# One whole front-end frame (menu input, screen update and draw, help bar) on
# the main menu beside an empty screen-list frame as the floor, on a game
# thread over the front-end kit's archive.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_frontend_frame ${CMAKE_CURRENT_LIST_DIR}/frontend_frame_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp ${_sup}/frontend_kit.cpp ${_sup}/picture_banks.cpp ${_sup}/resource_files.cpp
  ${_sup}/call_watch.cpp)
zp2_link_runtime(bench_frontend_frame)
# The kit's archive stands in for the ROM's: its files arrive as the
# conversion would leave them.
target_link_options(bench_frontend_frame PRIVATE -Wl,--wrap=zp2_convert_dma -Wl,--wrap=zp2_convert_asset)
target_link_libraries(bench_frontend_frame PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_frontend_frame)
