# The shell's dialog and haptic services, before and after the root view.
quillon_add_test(shell_services_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shell_services_test.cpp)
