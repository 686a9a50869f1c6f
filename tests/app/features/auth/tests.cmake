quillon_add_test(auth_test LABEL account
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/account_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_api_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_notifier_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_usage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/login_page_notifier_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store)

# The subscription state over the real profile store and the engine core
# stand-in, loaded by file name.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
quillon_add_test(subscription_test LABEL account
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/account_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/subscription_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store PkgConfig::HTTPLIB
    quillon-core-harness)
add_dependencies(subscription_test pelmark-core)
