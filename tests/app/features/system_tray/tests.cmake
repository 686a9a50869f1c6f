# The tray icon and menu: what it shows per state, and its clicks.
quillon_add_test(system_tray_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fake_tray_component.hpp
  ${CMAKE_CURRENT_LIST_DIR}/system_tray_test.cpp)
