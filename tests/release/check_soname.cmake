# cmake -DMODULE=au_plugin.so -DOBJDUMP=objdump -DEXPECTED=au_plugin.so.N -P check_soname.cmake
# Fails unless the module's soname is EXPECTED, the project's major version.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()
if(NOT dump MATCHES "\n +SONAME +([^\n]+)\n")
  message(FATAL_ERROR "${MODULE} has no soname")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL EXPECTED)
  message(FATAL_ERROR "${MODULE}: soname ${CMAKE_MATCH_1}, expected ${EXPECTED}")
endif()
message(STATUS "soname: ${CMAKE_MATCH_1}")
