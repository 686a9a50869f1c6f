quillon_add_test(log_files_test LABEL connection SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/log_repository_test.cpp)
