# Start-up and the root view over the host on its stand-ins and the engine
# core stand-in on a free port.
set(dir ${CMAKE_CURRENT_LIST_DIR})
quillon_add_test(startup_test LABEL ui
  SOURCES ${dir}/startup_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/host_harness.hpp ${CMAKE_SOURCE_DIR}/tests/host/host_harness.cpp
  LIBS quillon-host quillon-core-harness quillon-credential-store)
add_dependencies(startup_test pelmark-core)
target_compile_definitions(startup_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The shell's dialog and haptic services, before and after the root view.
quillon_add_test(shell_services_test LABEL ui SOURCES
  ${dir}/shell_services_test.cpp)
