quillon_add_test(app_update_test LABEL account
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_update_test.cpp
  LIBS quillon-account-service-fixture)
