# The theme: modes, colours read from pixels, fonts, the desktop's appearance.
quillon_add_test(theme_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/theme_test.cpp)
target_compile_definitions(theme_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
