# The seeded heavy frame: its generator on its own.
zp2_plain_test(heavy_frame_generator_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_test.cpp)
