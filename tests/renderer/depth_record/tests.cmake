zp2_plain_test(depth_record_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/depth_record_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cut_out_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/depth_index_test.cpp
          ${CMAKE_SOURCE_DIR}/renderer/depth_record.cpp)
