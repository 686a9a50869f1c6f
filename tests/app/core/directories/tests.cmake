quillon_add_test(directories_test LABEL foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_directories_test.cpp)
