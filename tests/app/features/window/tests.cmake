# The window behaviour, its close handling and the keyboard shortcuts.
quillon_add_test(window_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fake_window_control.hpp
  ${CMAKE_CURRENT_LIST_DIR}/window_fixture.hpp
  ${CMAKE_CURRENT_LIST_DIR}/window_notifier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_handling_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_widgets_test.cpp)
