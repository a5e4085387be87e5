# What the reproducibility checks that cmake -P runs share. fail ends the check with a
# message that names it (CHECK_NAME, set before this file is included); run runs a
# command and fails with its output unless it succeeds; start_second_build empties
# WORK and sets src, the folder the sources are copied to, and bin, the second build's.
function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${CHECK_NAME}: ${text}")
endfunction()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${what} failed:\n${out}")
  endif()
endfunction()

# A macro, so that src and bin are set where it is called.
macro(start_second_build)
  file(REMOVE_RECURSE ${WORK})
  set(src ${WORK}/source-copy)
  set(bin ${WORK}/second-build)
  file(MAKE_DIRECTORY ${src})
endmacro()
