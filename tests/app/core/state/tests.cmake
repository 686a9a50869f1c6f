quillon_add_test(state_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/container_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_test.cpp)

# A holder's coroutine that returns a plain task is refused by the compiler;
# the probe is built only by this test, which passes on the refusal alone.
add_library(flow_refusal_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/flow_refusal_probe.cpp)
target_link_libraries(flow_refusal_probe PRIVATE quillon-app)
add_test(NAME FlowRefusal.APlainTaskOnAHolderDoesNotBuild
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target flow_refusal_probe)
set_tests_properties(FlowRefusal.APlainTaskOnAHolderDoesNotBuild PROPERTIES LABELS foundation
  PASS_REGULAR_EXPRESSION "a holder's coroutine returns quillon::Flow<T>" TIMEOUT 300)
