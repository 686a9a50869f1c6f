quillon_add_test(utils_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/validators_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_decode_base64_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uri_utils_test.cpp)
# GCC 12 warns falsely inside <regex> when sanitisers are on.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/validators_test.cpp PROPERTIES
  COMPILE_OPTIONS -Wno-maybe-uninitialized)
