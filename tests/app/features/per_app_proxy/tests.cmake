quillon_add_test(per_app_proxy_test LABEL profiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/per_app_proxy_test.cpp)
