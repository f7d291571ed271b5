# Process start to the first presented frame, and an idle chooser's CPU use,
# for the game against a trivial SDL2 + OpenGL program.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
add_executable(trivial_window ${CMAKE_CURRENT_LIST_DIR}/trivial_window.cpp)
target_link_libraries(trivial_window PRIVATE SDL2::SDL2 OpenGL::GL)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/synthetic_rom.cpp ${CMAKE_SOURCE_DIR}/tests/support/lz_encoders.cpp)
target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_startup PRIVATE benchmark::benchmark Threads::Threads)
add_dependencies(bench_startup brackenmoor trivial_window)
target_compile_definitions(bench_startup PRIVATE ZP2_GAME_EXE="$<TARGET_FILE:brackenmoor>"
  ZP2_TRIVIAL_EXE="$<TARGET_FILE:trivial_window>")
