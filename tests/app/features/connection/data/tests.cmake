# The connection repository over the core service, the engine core stand-in,
# the host program's channels and the local account service.
quillon_add_test(connection_repository_test LABEL connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_repository_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/pelmarkcore/core_service_fixture.hpp
    ${CMAKE_SOURCE_DIR}/tests/app/pelmarkcore/core_service_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/host_harness.hpp ${CMAKE_SOURCE_DIR}/tests/host/host_harness.cpp
  LIBS quillon-host quillon-core-harness quillon-account-service-fixture quillon-credential-store)
add_dependencies(connection_repository_test pelmark-core)
