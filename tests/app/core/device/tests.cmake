quillon_add_test(device_fingerprint_test LABEL account SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_fingerprint_repository_test.cpp)
