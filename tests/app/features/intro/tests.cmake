# The first-run screen, offscreen, with screenshots.
quillon_add_test(intro_page_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../screen_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/intro_page_test.cpp)
target_compile_definitions(intro_page_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
