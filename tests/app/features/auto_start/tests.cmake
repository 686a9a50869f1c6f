# Launch at login, through the host program's channel to its autostart entry.
quillon_add_test(auto_start_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/auto_start_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/host/host_harness.hpp ${CMAKE_SOURCE_DIR}/tests/host/host_harness.cpp
  LIBS quillon-host)
