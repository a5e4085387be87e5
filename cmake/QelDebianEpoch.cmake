# Read by CPack before it makes the Debian package (CPACK_PROJECT_CONFIG_FILE): the
# DEB generator gives every file, and the archives themselves, the time
# SOURCE_DATE_EPOCH names, so it is set here when the environment does not set it
# (see cmake/QelSourceEpoch.cmake).
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  include(${CPACK_QEL_SOURCE_DIR}/cmake/QelSourceEpoch.cmake)
  qel_source_epoch(qel_epoch ${CPACK_QEL_SOURCE_DIR})
  set(ENV{SOURCE_DATE_EPOCH} ${qel_epoch})
endif()
