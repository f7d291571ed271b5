# The interpreter runs lists placed in game memory: fixed-layout tests.
zp2_fixed_test(renderer_interpreter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/address_test.cpp ${CMAKE_CURRENT_LIST_DIR}/nesting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/step_test.cpp ${CMAKE_CURRENT_LIST_DIR}/interpreter_fixture.cpp)
# The commands of those lists, on the recording back end.
zp2_fixed_test(renderer_handlers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handlers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kit_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/handlers_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tri_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpreter_fixture.cpp
  WRAP zp2_audit_use)
# Lists naming memory the game lacks, as whole frames; each case in a child.
zp2_fixed_test(renderer_bad_lists_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/bad_lists_test.cpp)
# The builder those lists come from.
zp2_plain_test(display_list_builder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/builder_test.cpp)
