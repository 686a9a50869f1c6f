quillon_add_test(profile_override_test LABEL engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/profile_override_test.cpp)

if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

quillon_add_test(profile_parser_test LABEL profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_parser_test.cpp
  LIBS PkgConfig::HTTPLIB quillon-credential-store)

# The repository against the engine core stand-in, loaded by file name.
quillon_add_test(profile_repository_test LABEL profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_repository_test.cpp
  LIBS PkgConfig::HTTPLIB quillon-credential-store quillon-core-harness)
add_dependencies(profile_repository_test pelmark-core)
