# The settings and general settings screens, offscreen, with screenshots.
quillon_add_test(settings_pages_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../screen_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_pages_test.cpp
  LIBS quillon-account-service-fixture)
target_compile_definitions(settings_pages_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
