zp2_fixed_test(shaderprep_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shaderprep_test.cpp)
