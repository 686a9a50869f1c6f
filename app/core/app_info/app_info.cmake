# Version and build number of the package, as the application info reports them.
set(QUILLON_VERSION "${PROJECT_VERSION}" CACHE STRING "Version text of the package")
set(QUILLON_BUILD_NUMBER "1" CACHE STRING "Build number of the package")
set(QUILLON_RELEASE "" CACHE STRING "Release channel key (empty: general)")
# Only these files see the values, so changing them rebuilds little.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/app_info.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "QUILLON_VERSION=\"${QUILLON_VERSION}\";QUILLON_BUILD_NUMBER=\"${QUILLON_BUILD_NUMBER}\"")
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/release.cpp
  PROPERTIES COMPILE_DEFINITIONS "QUILLON_RELEASE=\"${QUILLON_RELEASE}\"")
