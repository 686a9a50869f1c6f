quillon_add_test(view_kit_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/view_kit_test.cpp)
