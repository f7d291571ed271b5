zp2_plain_test(log_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_file_test.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
          ${CMAKE_SOURCE_DIR}/port/log/log_file.cpp)
zp2_plain_test(system_info_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_info_test.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
          ${CMAKE_SOURCE_DIR}/port/log/system_info.cpp)
