quillon_add_test(device_info_test LABEL account SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/linux_device_info_test.cpp)
