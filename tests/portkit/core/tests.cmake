find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
# libzip's own CMake files name tools Debian does not install; pkg-config it is.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_LIBZIP)
  pkg_check_modules(ZP2_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)
zp2_plain_test(portkit_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp ${CMAKE_CURRENT_LIST_DIR}/console_variable_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context_test.cpp ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp
    ${_core}/atomic_file.cpp ${_core}/config.cpp ${_core}/console_variable.cpp ${_core}/context.cpp
    ${_core}/globals.cpp ${_core}/logger.cpp ${_core}/resource_manager.cpp ${_core}/services.cpp
    ${_core}/thread_pool.cpp
  LIBS nlohmann_json::nlohmann_json spdlog::spdlog PkgConfig::ZP2_LIBZIP)
