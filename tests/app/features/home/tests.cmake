# The home screen: its pure rules, then its widgets offscreen on the real
# holders over the stand-ins.
quillon_add_test(home_model_test LABEL ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/home_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_backdrop_test.cpp)

quillon_add_test(home_widgets_test LABEL ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/home_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/home_widgets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_screenshots_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store)
target_compile_definitions(home_widgets_test PRIVATE
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The control's connect road through the host, the engine and the account
# service, on the main-road rig.
quillon_add_test(home_connect_road_test LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home_connect_road_test.cpp
  LIBS quillon-e2e-rig)

# The picture's drawing through a connect and a disconnect, on offscreen
# screens of device pixel ratio 1, 1.5 and 2.
quillon_add_test(home_picture_test LABEL ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/home_fixture.hpp
    ${CMAKE_CURRENT_LIST_DIR}/home_picture_test.cpp
  LIBS quillon-account-service-fixture quillon-credential-store
  PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/fixtures/screens/three_ratios.json")
target_compile_definitions(home_picture_test PRIVATE
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
