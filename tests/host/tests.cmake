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

# The deep-link hand-over between two program runs, with a stand-in library
# that records what the deep-link stream publishes.
add_library(deep-link-probe SHARED ${CMAKE_CURRENT_LIST_DIR}/deep_link_probe.cpp)
target_link_libraries(deep-link-probe PRIVATE quillon-app)
# Copied next to a copy of the program as its library; it finds the real
# library where it was built.
set_target_properties(deep-link-probe PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
quillon_strict(deep-link-probe)
quillon_add_test(deep_link_process_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/deep_link_process_test.cpp)
target_compile_definitions(deep_link_process_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(deep_link_process_test quillon deep-link-probe)
