# The shell's dialog and haptic services, before and after the root view.
quillon_add_test(shell_services_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shell_services_test.cpp)

# The keyboard's rules for every button: keys, focus rings, focus kept.
quillon_add_test(keyboard_rules_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_rules_test.cpp)
target_compile_definitions(keyboard_rules_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# Where the view kit's labels and fading texts sit in each layout direction.
quillon_add_test(view_kit_texts_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/view_kit_texts_test.cpp)
target_compile_definitions(view_kit_texts_test PRIVATE
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
