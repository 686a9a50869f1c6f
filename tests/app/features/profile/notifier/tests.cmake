quillon_add_test(profile_notifiers_test LABEL profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_notifiers_test.cpp
  LIBS quillon-credential-store)

# The managed import against the engine core stand-in, loaded by file name.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
quillon_add_test(add_profile_notifier_test LABEL profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/add_profile_notifier_test.cpp
  LIBS PkgConfig::HTTPLIB quillon-credential-store quillon-core-harness)
add_dependencies(add_profile_notifier_test pelmark-core)
