# Run by CPack once the package's files are staged, before it makes the Debian
# package: writes the changelog Debian asks of a package (usr/share/doc/minihost/
# changelog.gz), one entry for this version, dated with the package's time
# (SOURCE_DATE_EPOCH, see cmake/QelDebianEpoch.cmake), compressed with no name or time
# in it. It points to the project's own list of changes.
cmake_minimum_required(VERSION 3.25)

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(folder ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QEL_DOC_DIR})
if(NOT IS_DIRECTORY ${folder})
  message(FATAL_ERROR "Debian package: no ${folder} among the staged files")
endif()
file(WRITE ${folder}/changelog
     "minihost (${CPACK_QEL_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${CPACK_QEL_VERSION}; the changes are listed in CHANGELOG.md, in the\n"
     "    project's source.\n\n"
     " -- ${CPACK_QEL_MAINTAINER}  ${date}\n")
execute_process(COMMAND ${CPACK_QEL_GZIP} -9 -n -f ${folder}/changelog RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Debian package: gzip failed on the changelog")
endif()
file(CHMOD ${folder}/changelog.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
