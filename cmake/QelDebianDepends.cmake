# Run by CPack once the package's files are staged, before it makes the Debian
# package: adds to Depends the packages of the libraries the program and its module
# are linked with, as dpkg-shlibdeps finds them, after the libraries they load on first
# need (CPACK_DEBIAN_PACKAGE_DEPENDS). CPack's own run of dpkg-shlibdeps is off, since
# it would also call ldconfig from the maintainer scripts for the module, which lives in
# a folder of the program's own that the loader never searches.
cmake_minimum_required(VERSION 3.25)

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(files)
foreach(file IN LISTS CPACK_QEL_ELF_FILES)
  set(staged ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${file})
  if(NOT EXISTS ${staged})
    message(FATAL_ERROR "Debian package: no ${file} among the staged files")
  endif()
  list(APPEND files ${staged})
endforeach()

# dpkg-shlibdeps reads the package's debian/control, and a DEBIAN folder marks the
# package's root; both are made for it alone, in a folder of their own.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/qel_shlibdeps)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
file(MAKE_DIRECTORY ${root}/DEBIAN)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_QEL_DPKG_SHLIBDEPS} --ignore-missing-info -O ${files}
                WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE found
                ERROR_VARIABLE complaint
                RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work} ${root}/DEBIAN)
if(NOT rc EQUAL 0 OR NOT found MATCHES "shlibs:Depends=")
  message(FATAL_ERROR "Debian package: dpkg-shlibdeps failed: ${complaint}")
endif()
string(REGEX REPLACE "^.*shlibs:Depends=" "" linked "${found}")
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${linked}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${linked}")
endif()
