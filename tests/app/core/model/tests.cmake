quillon_add_test(model_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/optional_range_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_presenter_test.cpp)
