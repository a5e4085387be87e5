# Run by CPack after it has made the release ZIP: writes the ZIP again so that two
# builds of one commit give the same bytes on any machine. CPack stores the files in
# the order the file system lists them, with their own times and the builder's user
# and group; cmake/write_zip.py stores them sorted, with one time and mode and no
# owner.
#
# The time: see cmake/QelSourceEpoch.cmake.
cmake_minimum_required(VERSION 3.25)

include(${CPACK_QEL_SOURCE_DIR}/cmake/QelSourceEpoch.cmake)
qel_source_epoch(epoch ${CPACK_QEL_SOURCE_DIR})

if(NOT CPACK_QEL_PYTHON)
  message(FATAL_ERROR "release: python3 is needed to write the release ZIP")
endif()
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
get_filename_component(parent ${staged} DIRECTORY)
file(GLOB_RECURSE files RELATIVE ${parent} ${staged}/*)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_QEL_PYTHON} ${CPACK_QEL_SOURCE_DIR}/cmake/write_zip.py ${package} ${epoch}
                          ${parent} ${files}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "release: could not write ${package}")
  endif()
endforeach()
