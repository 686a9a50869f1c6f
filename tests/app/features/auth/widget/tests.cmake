# The account screens against the local account service, offscreen.
quillon_add_test(account_screens_test LABEL ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/account_screens_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store)
target_compile_definitions(account_screens_test PRIVATE
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
