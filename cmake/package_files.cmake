# Run by CPack on the files it is about to pack: gives each the release's time
# (CPACK_TERVANE_RELEASE_EPOCH), so that two builds of one commit pack the same bytes.
execute_process(
  COMMAND find . -exec touch -h -d @${CPACK_TERVANE_RELEASE_EPOCH} {} +
  WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not set the times of the files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
