# The dialog service and its dialogs as overlays of the window.
quillon_add_test(dialog_layer_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog_layer_test.cpp)
target_compile_definitions(dialog_layer_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
