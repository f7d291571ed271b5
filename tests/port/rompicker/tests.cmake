zp2_plain_test(rompicker_find_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/find_roms_test.cpp ${CMAKE_SOURCE_DIR}/port/rompicker/find_roms.cpp)

# The chooser on the real window: the kit's window, GUI and dialogs, the ROM
# check, the toolkit with its font, and the picker.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_LIBZIP)
  pkg_check_modules(ZP2_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
set(_pk ${CMAKE_SOURCE_DIR}/portkit)
# The window hands every event to the controller deck as well.
file(GLOB _zp2_picker_controls ${_pk}/controls/*.cpp)
zp2_plain_test(rompicker_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picker_window_test.cpp
          ${CMAKE_SOURCE_DIR}/port/rompicker/rompicker.cpp
          ${CMAKE_SOURCE_DIR}/port/rompicker/find_roms.cpp
          ${CMAKE_SOURCE_DIR}/port/main/startup_log.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
          ${CMAKE_SOURCE_DIR}/port/portui/portui.cpp
          ${ZP2_GENERATED_DIR}/zp2_ui_font.cpp
          ${CMAKE_SOURCE_DIR}/port/romdata/rom_intake.cpp
          ${_pk}/core/atomic_file.cpp ${_pk}/core/config.cpp ${_pk}/core/console_variable.cpp
          ${_pk}/core/context.cpp ${_pk}/core/globals.cpp
          ${_pk}/fast/fast3d_window.cpp ${_pk}/fast/frame_runner.cpp ${_pk}/fast/gfx_clear_gl.cpp
          ${_pk}/core/resource_manager.cpp ${_pk}/core/thread_pool.cpp
          ${_pk}/gui/gl_state.cpp ${_pk}/gui/gui.cpp ${_pk}/gui/gui_window.cpp ${_pk}/gui/imgui_ex.cpp
          ${_pk}/gui/sdl_input.cpp
          ${_pk}/platform/dialog.cpp
          ${_zp2_picker_controls}
          ${_pk}/window/frame_limiter.cpp ${_pk}/window/sdl_window_backend.cpp ${_pk}/window/window.cpp
  LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json PkgConfig::ZP2_LIBZIP ${ZP2_STB_LIBRARY}
  # Mesa and the X libraries keep caches for the process's life.
  ENV ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1)
# The screenshot goes beside the build, never into the source tree.
target_compile_definitions(rompicker_window_test PRIVATE ZP2_ARTEFACT_DIR="${CMAKE_BINARY_DIR}/artefacts")
# Every chooser case once more in one process: a chooser after another builds
# its fonts in its own GUI context.
add_test(NAME PickerWindow.AllInOneProcess COMMAND rompicker_window_test --gtest_filter=PickerWindow.*)
set_tests_properties(PickerWindow.AllInOneProcess PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;LIBGL_ALWAYS_SOFTWARE=1")
