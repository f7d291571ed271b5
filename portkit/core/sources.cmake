find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
# libzip's own CMake files name tools Debian does not install; pkg-config it is.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_LIBZIP)
  pkg_check_modules(ZP2_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_variable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_pool.cpp)
list(APPEND ZP2_PORTKIT_LIBS nlohmann_json::nlohmann_json spdlog::spdlog PkgConfig::ZP2_LIBZIP)
