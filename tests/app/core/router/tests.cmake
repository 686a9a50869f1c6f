# The router, its gates and its holders, without a display.
quillon_add_test(router_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/router_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/route_gates_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routing_holders_test.cpp)

# The shell and the router view, offscreen, with screenshots.
quillon_add_test(shell_widget_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/router_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_widget_test.cpp
  LIBS quillon-account-service-fixture)
target_compile_definitions(shell_widget_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
