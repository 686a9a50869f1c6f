quillon_add_test(state_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/container_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_test.cpp)

# What the compiler refuses of a coroutine that reaches a holder: one probe
# per form, compiled as the library's units are, that either builds or is
# refused with the named reason (another error fails the row).
set(flow_probe_flags ${CMAKE_CURRENT_BINARY_DIR}/flow_probe_flags.rsp)
file(GENERATE OUTPUT ${flow_probe_flags} CONTENT
"${CMAKE_CXX23_STANDARD_COMPILE_OPTION}
-fsyntax-only
-I$<JOIN:$<FILTER:$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:quillon-app,INTERFACE_INCLUDE_DIRECTORIES>>,EXCLUDE,^/usr/include$>,
-I>
-D$<JOIN:$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:quillon-app,INTERFACE_COMPILE_DEFINITIONS>>,
-D>
")
set(flow_refused_holder "a coroutine takes a holder")
set(flow_refused_incomplete "a coroutine takes a class that is incomplete")
set(flow_refused_capture "a coroutine lambda captured a holder's this")
set(flow_refused_first "a flow's first argument is its holder")
foreach(row
    "control|builds"
    "opt_out|builds"
    "non_holder_pointer|builds"
    "plain_member|${flow_refused_holder}"
    "late_alone|builds"
    "incomplete_first|${flow_refused_holder}"
    "incomplete_last|${flow_refused_holder}"
    "incomplete_alone|${flow_refused_incomplete}"
    "by_pointer_static|${flow_refused_holder}"
    "by_pointer_free|${flow_refused_holder}"
    "by_qpointer|${flow_refused_holder}"
    "by_shared_pointer|${flow_refused_holder}"
    "by_weak_pointer|${flow_refused_holder}"
    "by_reference_wrapper|${flow_refused_holder}"
    "not_first|${flow_refused_holder}"
    "lambda_this|${flow_refused_capture}"
    "lambda_implicit|${flow_refused_capture}"
    "wrapper|${flow_refused_holder}"
    "flow_other_holder|${flow_refused_holder}"
    "flow_by_pointer|${flow_refused_first}")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 form)
  list(GET row 1 expect)
  add_test(NAME FlowRefusal.${form}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DFLAGS=${flow_probe_flags}
      -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/flow_probes/${form}.cpp "-DEXPECT=${expect}"
      -P ${CMAKE_CURRENT_LIST_DIR}/flow_probes/compile_probe.cmake)
  set_tests_properties(FlowRefusal.${form} PROPERTIES LABELS foundation TIMEOUT 300)
endforeach()
