# The frame run on the recording back end, with builder lists in game memory;
# the diagnostics read their switches once, so each of their cases runs in a child.
zp2_fixed_test(renderer_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/run_modes_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/renderer/interpreter/interpreter_fixture.cpp)
# No run happens in this one's own process: a child reads each switch afresh.
zp2_fixed_test(renderer_frame_diagnostics_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp)
# The same on the OpenGL back end and the real window under Xvfb.
zp2_fixed_test(renderer_frame_gl_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gl_test.cpp
  ENV ASAN_OPTIONS=detect_leaks=0)
