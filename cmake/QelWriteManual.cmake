# cmake -DPROGRAM=minihost -DDIR=folder -DGZIP=gzip -P QelWriteManual.cmake
# Writes DIR/minihost.1 (and minihost.1.gz, compressed with no name or time in it, so
# that two builds give the same bytes) and DIR/minihost.bash, the bash completion,
# from the program's own option records.
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${DIR})
foreach(kind_file "man;minihost.1" "complete-bash;minihost.bash")
  list(GET kind_file 0 kind)
  list(GET kind_file 1 name)
  execute_process(COMMAND ${PROGRAM} --generate ${kind} OUTPUT_FILE ${DIR}/${name}.new RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --generate ${kind} failed (${rc})")
  endif()
  file(RENAME ${DIR}/${name}.new ${DIR}/${name})
endforeach()
execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${DIR}/minihost.1 OUTPUT_FILE ${DIR}/minihost.1.gz
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GZIP} failed (${rc})")
endif()
