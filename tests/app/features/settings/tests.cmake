quillon_add_test(option_settings_test LABEL engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/protected_settings_test.cpp)
