# The home screen on the main road: what its animation costs shown and
# hidden, and how soon a press shows the connecting picture.
quillon_add_bench(home_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/home_bench.cpp
  LIBS quillon-e2e-rig)

# Frames of the window picture and its shadow's blur at each ratio.
quillon_add_bench(picture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp)
