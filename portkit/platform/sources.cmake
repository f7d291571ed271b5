list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_folder.cpp)
find_package(SDL2 REQUIRED)
list(APPEND ZP2_PORTKIT_LIBS SDL2::SDL2 Threads::Threads)
