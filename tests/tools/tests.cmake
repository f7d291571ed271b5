zp2_plain_test(tablegen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tablegen_test.cpp ${CMAKE_SOURCE_DIR}/tools/tablegen/tablegen.cpp)
target_compile_definitions(tablegen_test PRIVATE ZP2_TABLEGEN="$<TARGET_FILE:zp2_tablegen>" ZP2_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(tablegen_test zp2_tablegen)
