quillon_add_test(analytics_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crash_report_printer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytics_controller_test.cpp)
