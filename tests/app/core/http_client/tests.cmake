# Debian builds cpp-httplib as a library: its defines and link come from pkg-config.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

quillon_add_test(http_client_test LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_http_client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/answer_forms_test.cpp ${CMAKE_CURRENT_LIST_DIR}/raw_answer_server.hpp
    ${CMAKE_CURRENT_LIST_DIR}/http_client_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/http_exchange_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kept_connections_test.cpp
  LIBS PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
