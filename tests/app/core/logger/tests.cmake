quillon_add_test(logger_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/printers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logger_controller_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logger_test.cpp)
