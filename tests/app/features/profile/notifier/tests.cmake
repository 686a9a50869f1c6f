quillon_add_test(profile_notifiers_test LABEL profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_notifiers_test.cpp
  LIBS quillon-credential-store)
