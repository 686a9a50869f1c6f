# The local account service: its rules as a class, and its program started
# for data folders as for desktop users.
quillon_add_test(account_service_test LABEL account SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/account_service_test.cpp
  LIBS quillon-account-service-core
  # Services started for data folders try the user's one first port.
  PROPERTIES RESOURCE_LOCK account_port)
target_compile_definitions(account_service_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(account_service_test quillon-account-service)
