# The RDP state and the combiner features touch no game memory: textures live in test buffers.
zp2_plain_test(rdp_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/loads_test.cpp ${CMAKE_CURRENT_LIST_DIR}/modes_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cc_features_test.cpp
          ${CMAKE_SOURCE_DIR}/renderer/interpreter/rdp_state.cpp ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp
          ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp)
