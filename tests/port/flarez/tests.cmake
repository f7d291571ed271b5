# The bridge on game memory the tests write; the pixel-depth calls are the
# tests' own (wrapped).
zp2_fixed_test(flarez_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/flarez_test.cpp ${CMAKE_CURRENT_LIST_DIR}/flare_world.cpp
  WRAP GfxGetPixelDepth GfxGetPixelDepthPrepare)
# Its own binary: the check switch is read once per process.
zp2_fixed_test(flarez_check_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flarez_check_test.cpp ${CMAKE_CURRENT_LIST_DIR}/flare_world.cpp
  WRAP GfxGetPixelDepth GfxGetPixelDepthPrepare
  ENV ZP2_FLARE_CHECK=0)
