# The view kit: its pieces, the window picture's painter, the keyboard's rules
# for every button (keys, focus rings, focus kept), and where its labels and
# fading texts sit in each layout direction.
quillon_add_test(view_kit_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/view_kit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_scene_painter_test.cpp)

quillon_add_test(keyboard_rules_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_rules_test.cpp)
target_compile_definitions(keyboard_rules_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

quillon_add_test(view_kit_texts_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/view_kit_texts_test.cpp)
target_compile_definitions(view_kit_texts_test PRIVATE
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
