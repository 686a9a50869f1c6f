# Fails when the library named by LIBRARY needs any object of the RPC stack:
# the app library loads those only with the engine link, when the engine is
# first set up.
execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\[[^]]*(grpc|protobuf|absl|quillon-proto|upb|cares)[^]]*\\]" needed "${dynamic}")
if(needed)
  message(FATAL_ERROR "${LIBRARY} needs ${needed}")
endif()
