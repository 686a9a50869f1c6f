quillon_add_test(auth_test LABEL account
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/account_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_api_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_notifier_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_usage_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store)
