quillon_add_test(app_info_test LABEL foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_info_test.cpp)
