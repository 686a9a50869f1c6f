quillon_add_test(active_proxy_test LABEL connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/active_proxy_test.cpp
  LIBS quillon-core-harness)
