# Our own code builds with warnings as errors; generated and third-party code does not.
function(quillon_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)


endfunction()
