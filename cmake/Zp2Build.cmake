# Build helpers shared by the game and the tests.

set(ZP2_FIXED_SPECS ${CMAKE_SOURCE_DIR}/cmake/fixed-start.specs)
set(ZP2_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# Everything the game executable links except main(): the object libraries of
# each folder, linked as objects so that a real game function replaces the
# generated weak one (an archive would keep the weak definition it met first).
set(ZP2_RUNTIME_LIBS zp2_game zp2_port zp2_renderer zp2_audiolib zp2_portkit zp2_tables)

function(zp2_link_runtime target)
  target_link_libraries(${target} PRIVATE ${ZP2_RUNTIME_LIBS})
endfunction()

# Link like the game: non-PIE at 0x90000000 so every host address the game
# stores fits in 32 bits, with the game memory sections at their fixed places.
function(zp2_fixed_layout target)
  target_link_options(${target} PRIVATE
    -no-pie -specs=${ZP2_FIXED_SPECS}
    -Wl,--no-relax -Wl,-Ttext-segment=0x90000000 -rdynamic
    -Wl,-T,${ZP2_GENERATED_DIR}/zp2_layout.ld)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${ZP2_GENERATED_DIR}/zp2_layout.ld ${ZP2_FIXED_SPECS})
  add_dependencies(${target} zp2_tables_gen)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/check_layout.sh $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Plain test: PIE, AddressSanitizer and UBSan, built from its own sources.
# SERIAL: the test runs with no other test beside it (one that types into a
# window must not have another test's window take the keyboard focus).
function(zp2_plain_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=address,undefined -pie)
  target_link_libraries(${name} PRIVATE zp2_test_support GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  _zp2_discover_tests(${name} "${T_ENV}" ${T_SERIAL})
endfunction()

# gtest_discover_tests splits every list among its properties into separate
# words, which turns a second variable into a property name: a test with more
# than one variable, or one that runs alone, takes its properties from a file
# ctest reads after the test list.
function(_zp2_discover_tests name env serial)
  list(LENGTH env count)
  if(count LESS_EQUAL 1 AND NOT serial)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  set(properties "ENVIRONMENT [==[${env}]==]")
  if(serial)
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${file}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# Fixed-layout test: linked like the game, with the whole runtime but main().
# WRAP names functions whose calls the test watches through the linker's
# --wrap (tests/support/call_watch.h).
function(zp2_fixed_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  zp2_link_runtime(${name})
  _zp2_fixed_test_rest(${name} "${T_WRAP}" "${T_LIBS}" "${T_ENV}")
endfunction()

# Game test: a fixed-layout test of some game code. It links the runtime
# without the game's own objects; GAME lists the game sources under test,
# built as the object library zp2_game_<name> so that they land in the game
# code section. Every other listed game function stays its generated stand-in
# (or the test's fake in SOURCES), so the test keeps linking, and keeps
# testing the same thing, when the neighbours' code lands.
function(zp2_game_test name)
  cmake_parse_arguments(T "" "" "SOURCES;GAME;LIBS;ENV;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set(runtime ${ZP2_RUNTIME_LIBS})
  list(REMOVE_ITEM runtime zp2_game)
  target_link_libraries(${name} PRIVATE ${runtime})
  if(T_GAME)
    zp2_objects(zp2_game_${name} SOURCES ${T_GAME})
    target_link_libraries(${name} PRIVATE zp2_game_${name})
  endif()
  _zp2_fixed_test_rest(${name} "${T_WRAP}" "${T_LIBS}" "${T_ENV}")
endfunction()

# What both kinds of fixed-layout test share: the watched calls, the kit, the
# layout and the test list.
function(_zp2_fixed_test_rest name wrap libs env)
  foreach(f ${wrap})
    target_link_options(${name} PRIVATE "LINKER:--wrap=${f}")
  endforeach()
  target_link_libraries(${name} PRIVATE zp2_test_support_fixed GTest::gtest GTest::gmock GTest::gtest_main ${libs})
  zp2_fixed_layout(${name})
  _zp2_discover_tests(${name} "${env}" FALSE)
endfunction()

# A folder's code as an object library; a folder with nothing in it yet is an
# empty interface library, so the runtime's link line stays the same.
function(zp2_objects name)
  cmake_parse_arguments(O "" "" "SOURCES;PUBLIC_LIBS;INCLUDES" ${ARGN})
  if(O_SOURCES)
    add_library(${name} OBJECT ${O_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR} ${O_INCLUDES})
    target_link_libraries(${name} PUBLIC ${O_PUBLIC_LIBS})
    add_dependencies(${name} zp2_tables_gen)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR} ${O_INCLUDES})
    target_link_libraries(${name} INTERFACE ${O_PUBLIC_LIBS})
  endif()
endfunction()
