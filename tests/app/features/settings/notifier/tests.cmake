# WARP generation against the engine core stand-in loaded by file name.
quillon_add_test(warp_test LABEL connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warp_test.cpp
  LIBS quillon-credential-store quillon-core-harness)
add_dependencies(warp_test pelmark-core)
