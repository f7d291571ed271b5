find_package(SDL2 REQUIRED)
zp2_plain_test(dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
          ${CMAKE_SOURCE_DIR}/portkit/platform/dialog.cpp
          ${CMAKE_SOURCE_DIR}/portkit/platform/message_box.cpp
          ${CMAKE_SOURCE_DIR}/portkit/platform/open_folder.cpp
  LIBS SDL2::SDL2 Threads::Threads)
