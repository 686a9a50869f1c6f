# Toasts over the window, on a clock the tests move.
quillon_add_test(toast_layer_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/toast_layer_test.cpp)
target_compile_definitions(toast_layer_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
