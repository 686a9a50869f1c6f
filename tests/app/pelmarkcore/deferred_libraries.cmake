# Fails when the library named by LIBRARY needs an object that loading it
# before the window shows must not pay for: the RPC stack (opened with the
# engine link, at the engine's set-up), libcrypto, libsecret with glib,
# libsqlite3 and libcurl (opened at their first call), and libspdlog with
# libfmt (taken from their headers).
execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL
  "\\[[^]]*(grpc|protobuf|absl|quillon-proto|upb|cares|crypto|ssl|secret|glib|gio|gobject|sqlite|curl|spdlog|fmt)[^]]*\\]"
  needed "${dynamic}")
if(needed)
  message(FATAL_ERROR "${LIBRARY} needs ${needed}")
endif()
