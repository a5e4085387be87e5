# Run by CPack once the package's files are staged, before it makes the Debian
# package: what Debian's own packaging tools do to a package's binaries and lintian
# checks for. The .comment section (the compiler's version) leaves the program and the
# module, as dh_strip removes it; and the package says, in lintian's overrides, why
# the module is told to have no fortified functions: its code is built with
# _FORTIFY_SOURCE=2, but none of its calls writes to an object whose size the compiler
# knows, so none is replaced by a checked one (its memset and memmove write into
# buffers it is handed).
cmake_minimum_required(VERSION 3.25)

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
foreach(file IN LISTS CPACK_QEL_ELF_FILES)
  execute_process(COMMAND ${CPACK_QEL_OBJCOPY} --remove-section=.comment ${root}/${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Debian package: objcopy failed on ${file}")
  endif()
endforeach()

set(folder ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/minihost
     "# The module's code is built with _FORTIFY_SOURCE=2; no call of it writes to an\n"
     "# object of a size the compiler knows, so none has a checked form to take.\n"
     "minihost: hardening-no-fortify-functions [${CPACK_QEL_MODULE_FILE}]\n")
file(CHMOD ${folder}/minihost PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
