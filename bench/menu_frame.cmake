# The options window's per-frame work, hidden and shown on an empty page,
# beside an empty ImGui frame; linked like the game (it reads game words).
add_executable(bench_menu_frame ${CMAKE_CURRENT_LIST_DIR}/menu_frame_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/port/menu/fake_window.cpp)
target_link_libraries(bench_menu_frame PRIVATE ${ZP2_RUNTIME_LIBS} benchmark::benchmark)
target_include_directories(bench_menu_frame PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_menu_frame)
