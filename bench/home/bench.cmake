# The home screen on the main road: what its animation costs shown and
# hidden, and how soon a press shows the connecting picture.
quillon_add_bench(home_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/home_bench.cpp
  LIBS quillon-e2e-rig)
