quillon_add_test(singbox_options_test LABEL engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/singbox_config_option_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_status_test.cpp)
