zp2_plain_test(harness_pieces_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pieces_test.cpp ${CMAKE_SOURCE_DIR}/port/testmode/recording.cpp
          ${CMAKE_SOURCE_DIR}/port/testmode/fingerprint.cpp ${CMAKE_SOURCE_DIR}/port/testmode/varlog.cpp)
zp2_fixed_test(harness_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp)
