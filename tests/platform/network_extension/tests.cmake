quillon_add_test(network_extension_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/simulated_network_extension_test.cpp
  LIBS quillon-network-extension)
