quillon_add_test(key_value_store_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/json_file_key_value_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_only_files_test.cpp)
