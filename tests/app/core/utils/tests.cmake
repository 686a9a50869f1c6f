quillon_add_test(core_utils_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/throttler_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_call_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ref_life_cycle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interval_in_seconds_converter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_waits_test.cpp)

quillon_add_test(periodic_task_test LABEL profiles SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/periodic_task_test.cpp)
