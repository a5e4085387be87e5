# What `cmake --install` puts under the prefix on Linux, and the Debian package made
# of the same files:
#
#   bin/minihost
#   lib/minihost/au_plugin.so                       (found from bin/ by its relative path)
#   share/man/man1/minihost.1.gz
#   share/bash-completion/completions/minihost
#   share/doc/minihost/README.md, LICENSE, CHANGELOG.md, licenses/gcc-runtime.txt
#   share/doc/minihost/copyright                  (in Debian's form; the package alone
#                                                  adds changelog.gz)
#
# Nothing installed names the build or source folder: the program finds its module
# relative to its own file, and debug information names paths relative to the
# folders (see the top-level CMakeLists.txt).

# Folders the install makes get one mode whatever the builder's umask, so that a
# package of them is the same on every machine.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

install(TARGETS minihost_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT minihost)
install(TARGETS au_plugin LIBRARY DESTINATION ${MINIHOST_MODULE_INSTALL_DIR} COMPONENT minihost)

set(qel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/minihost)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${qel_doc_dir} COMPONENT minihost)
foreach(file LICENSE CHANGELOG.md)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${file})
    install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${qel_doc_dir} COMPONENT minihost)
  endif()
endforeach()
# The program and the module carry parts of GCC's run-time, linked in statically,
# except in sanitizer builds (see cli/CMakeLists.txt and the top-level file).
if(NOT QEL_SANITIZERS)
  install(FILES ${PROJECT_SOURCE_DIR}/release/licenses/gcc-runtime.txt DESTINATION ${qel_doc_dir}/licenses
          COMPONENT minihost)
endif()

if(MINIHOST_MANUAL_DIR)
  install(FILES ${MINIHOST_MANUAL_DIR}/minihost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT minihost)
  install(FILES ${MINIHOST_MANUAL_DIR}/minihost.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME minihost COMPONENT minihost)
endif()

if(NOT CMAKE_CROSSCOMPILING)
  include(cmake/QelDebianPackage.cmake)
endif()
