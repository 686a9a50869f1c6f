quillon_add_test(profiles_test LABEL profiles SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/profile_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_dao_test.cpp)
