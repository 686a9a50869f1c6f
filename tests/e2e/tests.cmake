# The main road in one process: the host program on its simulated platform,
# the application library through its composition root, the engine core
# stand-in, the local account service, and a throw-away home. The rig is a
# library of its own, so the connect benchmark drives the same road.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quillon-e2e-rig STATIC ${dir}/main_road_rig.hpp ${dir}/main_road_rig.cpp)
target_include_directories(quillon-e2e-rig PUBLIC ${dir})
target_link_libraries(quillon-e2e-rig PUBLIC quillon-app quillon-core-link quillon-host quillon-core-harness
  quillon-account-service-fixture quillon-credential-store Qt6::Network QCoro6::Network)
quillon_strict(quillon-e2e-rig)
add_dependencies(quillon-e2e-rig pelmark-core)

# The engine listens on its fixed port, as in the program.
quillon_add_test(main_road_test LABEL e2e
  SOURCES ${dir}/main_road_test.cpp
  LIBS quillon-e2e-rig
  PROPERTIES RESOURCE_LOCK core_port)
