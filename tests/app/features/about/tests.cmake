# The about screen against the local account service, offscreen, with screenshots.
quillon_add_test(about_page_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../screen_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/about_page_test.cpp
  LIBS quillon-account-service-fixture)
target_compile_definitions(about_page_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
