# One connect on the main road, on the same rig as the end-to-end test, with
# the floor of its waits done by plain libcurl and SQLite calls.
# Beside it, calls over TLS to a service (cpp-httplib) that keeps its connections.
pkg_check_modules(ROAD_FLOOR_CURL REQUIRED IMPORTED_TARGET libcurl)
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
quillon_add_bench(connection_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_bench.cpp
  LIBS quillon-e2e-rig PkgConfig::ROAD_FLOOR_CURL SQLite::SQLite3 PkgConfig::HTTPLIB
    OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(connection_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
