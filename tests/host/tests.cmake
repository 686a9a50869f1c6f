quillon_add_test(host_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/host_harness.hpp
  ${CMAKE_CURRENT_LIST_DIR}/host_harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tunnel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/approval_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_test.cpp
  LIBS quillon-host)

quillon_add_test(host_process_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
)
target_compile_definitions(host_process_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(host_process_test quillon)
