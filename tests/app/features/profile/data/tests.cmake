quillon_add_test(profile_override_test LABEL engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/profile_override_test.cpp)
