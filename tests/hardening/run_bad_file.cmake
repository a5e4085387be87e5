# One run of the minihost program on a bad file: tests/e2e/run_cli.cmake's run and
# checks (RUN_CLI names it; the same variables), then, when SAME_AS is given, the
# output compared byte for byte with that file.
include(${RUN_CLI})
if(DEFINED SAME_AS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CREATES} ${SAME_AS} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${CREATES} is not the same as ${SAME_AS}")
  endif()
endif()
