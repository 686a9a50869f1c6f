quillon_add_test(option_settings_test LABEL engine LIBS quillon-credential-store SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/protected_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_options_test.cpp)
