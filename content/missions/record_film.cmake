# Records a campaign film: flies SCENERY headless for SECONDS with TOOL and writes FILM.
# The run's printout is kept out of the build log unless the run fails.
get_filename_component(folder "${FILM}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(
  COMMAND "${TOOL}" sim "${SCENERY}" --seconds "${SECONDS}" --film "${FILM}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "recording ${FILM} failed:\n${output}")
endif()
