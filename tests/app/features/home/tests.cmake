# The home screen: its pure rules and painter, then its widgets offscreen on
# the real holders over the stand-ins.
quillon_add_test(home_model_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/window_scene_painter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_rules_test.cpp)
