quillon_add_test(connection_model_test LABEL engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/connection_model_test.cpp)
