quillon_add_test(state_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/container_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_test.cpp)
