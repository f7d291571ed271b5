zp2_plain_test(mtx_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mtx_test.cpp ${CMAKE_CURRENT_LIST_DIR}/trig_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wide_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fakes.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/trig.cpp ${CMAKE_SOURCE_DIR}/port/ultra/mtx.cpp ${CMAKE_SOURCE_DIR}/port/ultra/mtx_fixed.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/mtx_wide.cpp ${CMAKE_SOURCE_DIR}/port/romdata/image.cpp
          ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp)
