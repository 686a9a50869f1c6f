# Writes the app library's version script: the entry point, and every symbol
# the engine link (LINK) leaves for the app library to define. Names it
# leaves for other libraries are ignored by the linker.
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${LINK}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LINK}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
set(script "{\n  global:\n    quillon_app_main;\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  # Versioned names of system libraries (name@VERSION) are not ours.
  if(NOT name MATCHES "@")
    string(APPEND script "    ${name};\n")
  endif()
endforeach()
string(APPEND script "  local: *;\n};\n")
file(WRITE ${OUTPUT}.new "${script}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
