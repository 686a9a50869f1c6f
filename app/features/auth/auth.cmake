# Addresses of the maker's services, fixed at build time; the environment
# variables of the same names override them at run time (tests, the demo).
set(QUILLON_API_BASE "https://api.quillon.app/api/v1" CACHE STRING "Account service base address")
set(QUILLON_WEB_BASE "https://quillon.app" CACHE STRING "Web site with the sign-in and billing pages")
set(QUILLON_CONFIG_BASE "https://config.quillon.app" CACHE STRING "Host of the managed configuration")
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/data/service_endpoints.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "QUILLON_API_BASE=\"${QUILLON_API_BASE}\";QUILLON_WEB_BASE=\"${QUILLON_WEB_BASE}\";QUILLON_CONFIG_BASE=\"${QUILLON_CONFIG_BASE}\"")
# The stored sign-in lives in the platform's protected credential store.
target_link_libraries(quillon-app PUBLIC quillon-credential-store)
