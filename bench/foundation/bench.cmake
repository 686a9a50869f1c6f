quillon_add_bench(settings_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp)
quillon_add_bench(download_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp
  LIBS quillon-test-support PkgConfig::HTTPLIB)
