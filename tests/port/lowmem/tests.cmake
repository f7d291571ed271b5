zp2_plain_test(lowmem_place_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/place_test.cpp ${CMAKE_SOURCE_DIR}/port/lowmem/place.cpp
          ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
zp2_fixed_test(lowmem_reserve_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/reserve_test.cpp)
