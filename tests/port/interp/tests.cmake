set(_interp ${CMAKE_SOURCE_DIR}/port/interp)
zp2_plain_test(interp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tags_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pairing_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/blend_test.cpp ${CMAKE_CURRENT_LIST_DIR}/log_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/game_frames.cpp
          ${_interp}/tags.cpp ${_interp}/pairing.cpp ${_interp}/interp_log.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/mtx_fixed.cpp)
# The source identity's view comes from the game's word.
zp2_fixed_test(interp_source_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp)
# The log switch is read once per process.
zp2_plain_test(interp_log_env_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_env_test.cpp ${CMAKE_CURRENT_LIST_DIR}/game_frames.cpp
          ${_interp}/tags.cpp ${_interp}/pairing.cpp ${_interp}/interp_log.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/mtx_fixed.cpp
  ENV ZP2_INTERP_LOG=1)
