# qel_source_epoch(out source_dir): the time packages give their files, so that two
# builds of one commit give the same bytes: SOURCE_DATE_EPOCH when the environment
# sets it, otherwise the time of the source's last commit, otherwise 1 January 1980
# (the first time a ZIP can hold).
function(qel_source_epoch out source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    find_program(qel_git git)
    if(qel_git)
      execute_process(COMMAND ${qel_git} -C ${source_dir} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 315532800)
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
