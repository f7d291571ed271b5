zp2_plain_test(settings_hooks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_hooks_test.cpp ${CMAKE_SOURCE_DIR}/port/menu/settings_rules.cpp)
# The options window's frame on a fake window with a real GUI, linked like the
# game (it reads game words). The runtime calls it makes are the test's
# answers, the kit calls it makes are watched; C++ names by their mangled symbols.
set(ZP2_MENU_WRAPS zp2_race_starts zp2_race_ends zp2_test_mode zp2_start_new_instance zp2_stats
  _Z18Zp2PcMusicPreviousv _Z14Zp2PcMusicNextv _Z15Zp2PcMusicPausev _Z16Zp2PcMusicStartsv
  _Z13Zp2PcMusicNowB5cxx11v _Z20Zp2GamepadButtonHeldi _Z14Zp2GamepadHeldPb
  _ZN6PortUi5ToastEPKcS1_f _ZN4Ship15ConsoleVariable4SaveEv
  _ZN4Ship11ControlDeck14BlockGameInputEi _ZN4Ship11ControlDeck16UnblockGameInputEi
  _ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4)
zp2_fixed_test(menu_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp
  WRAP ${ZP2_MENU_WRAPS})
# The options window on the real window under Xvfb, with a virtual gamepad.
zp2_fixed_test(menu_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_window_test.cpp
  LIBS ${ZP2_STB_LIBRARY} ENV LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy)
# The screenshot goes beside the build, never into the source tree.
target_compile_definitions(menu_window_test PRIVATE ZP2_ARTEFACT_DIR="${CMAKE_BINARY_DIR}/artefacts")
# The rows and the Graphics and Advanced pages on the same rig, their widgets
# found where they were drawn.
zp2_fixed_test(menu_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_pages_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp ${CMAKE_CURRENT_LIST_DIR}/widget_map.cpp
  WRAP ${ZP2_MENU_WRAPS} _ZN5ImGui6ButtonEPKcRK6ImVec2 _ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i
    _ZN5ImGui8CheckboxEPKcPb _ZN5ImGui10BeginComboEPKcS1_i _ZN5ImGui11InputFloat2EPKcPfS1_i
    _ZN5ImGui8InputIntEPKcPiiii _ZN5ImGui10SelectableEPKcbiRK6ImVec2 _ZN5ImGui9SliderIntEPKcPiiiS1_i
    _ZN7ImGuiEx13SeparatorTextEPKc)
# The Controls page and its captures over the real input layer and a real
# deck, gamepads as SDL's virtual ones: the gamepad calls are not answered.
set(ZP2_CONTROLS_WRAPS ${ZP2_MENU_WRAPS})
list(REMOVE_ITEM ZP2_CONTROLS_WRAPS _Z20Zp2GamepadButtonHeldi _Z14Zp2GamepadHeldPb)
zp2_fixed_test(menu_controls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp ${CMAKE_CURRENT_LIST_DIR}/widget_map.cpp
  WRAP ${ZP2_CONTROLS_WRAPS} _ZN5ImGui6ButtonEPKcRK6ImVec2 _ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i
    _ZN5ImGui8CheckboxEPKcPb _ZN5ImGui10BeginComboEPKcS1_i _ZN5ImGui10SelectableEPKcbiRK6ImVec2
    _ZN5ImGui9SliderIntEPKcPiiiS1_i _ZN5ImGui11InputFloat2EPKcPfS1_i _ZN5ImGui8InputIntEPKcPiiii
    _ZN7ImGuiEx13SeparatorTextEPKc)
# The Audio page and the music keys on the rig; the PC music player, the PC
# effects and the game's volume setters are the test's answers.
zp2_fixed_test(menu_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_page_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp ${CMAKE_CURRENT_LIST_DIR}/widget_map.cpp
  WRAP ${ZP2_MENU_WRAPS} _ZN5ImGui6ButtonEPKcRK6ImVec2 _ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i
    _ZN5ImGui8CheckboxEPKcPb _ZN5ImGui10BeginComboEPKcS1_i _ZN5ImGui10SelectableEPKcbiRK6ImVec2
    _ZN5ImGui9SliderIntEPKcPiiiS1_i _ZN5ImGui11InputFloat2EPKcPfS1_i _ZN5ImGui8InputIntEPKcPiiii
    _ZN7ImGuiEx13SeparatorTextEPKc
    _Z15Zp2PcMusicCounti _Z16Zp2PcMusicTracksv _Z14Zp2PcMusicFindRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE
    _Z13Zp2PcMusicSetii _Z13Zp2PcMusicDirB5cxx11v _Z16Zp2PcMusicPausedv _Z18Zp2PcMusicFullRatev
    _Z17Zp2PcSfxAvailablev _Z11Zp2PcSfxSetb func_8005CF84 func_8005C8D4 func_8005CF9C)
# The item refill and pickup mix hooks with no game: the asset loader and the
# random numbers are the test's fakes.
zp2_game_test(menu_item_hooks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_hooks_test.cpp WRAP zp2_test_mode)
# The Cheats page on the rig.
zp2_fixed_test(menu_cheats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cheats_page_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_window.cpp ${CMAKE_CURRENT_LIST_DIR}/widget_map.cpp
  WRAP ${ZP2_MENU_WRAPS} _ZN5ImGui6ButtonEPKcRK6ImVec2 _ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i
    _ZN5ImGui8CheckboxEPKcPb _ZN5ImGui10BeginComboEPKcS1_i _ZN5ImGui10SelectableEPKcbiRK6ImVec2
    _ZN5ImGui9SliderIntEPKcPiiiS1_i _ZN5ImGui11InputFloat2EPKcPfS1_i _ZN5ImGui8InputIntEPKcPiiii
    _ZN7ImGuiEx13SeparatorTextEPKc)
# The real program under the X server, driven by keys sent through XTest; alone,
# since it finds the window by its title and types into whatever has the focus.
zp2_plain_test(menu_options_e2e_test SERIAL SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_e2e_test.cpp LIBS X11 Xtst
  ENV LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy)
target_compile_definitions(menu_options_e2e_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>")
add_dependencies(menu_options_e2e_test brackenmoor)
