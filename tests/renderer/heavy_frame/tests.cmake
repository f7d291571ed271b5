# The seeded heavy frame: its generator on its own, and the counting back end.
zp2_plain_test(heavy_frame_generator_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_test.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_test.cpp
    ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp)
# The heavy frame through the interpreter's runs: what they draw, import and allocate.
zp2_fixed_test(heavy_frame_counts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/counts_test.cpp)
# The heavy frame's back-end calls and depth record against digests taken before the triangle path cached its state.
zp2_fixed_test(heavy_frame_digest_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/digest_test.cpp)
