zp2_fixed_test(audit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp)
