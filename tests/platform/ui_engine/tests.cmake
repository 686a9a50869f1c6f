quillon_add_test(ui_engine_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_test.cpp
  LIBS quillon-ui-engine)
