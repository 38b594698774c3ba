# Records a film: flies SCENERY headless for SECONDS with TOOL and writes FILM; with INPUT,
# the player's slot is flown by that input script. SCENERY may name a scenery of the game
# folder (the tool's own folder, where it runs). The run's printout is kept out of the build
# log unless the run fails.
get_filename_component(folder "${FILM}" DIRECTORY)
get_filename_component(game "${TOOL}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(input_args "")
if(INPUT)
  set(input_args --input "${INPUT}")
endif()
execute_process(
  COMMAND "${TOOL}" sim "${SCENERY}" --seconds "${SECONDS}" --film "${FILM}" ${input_args}
  WORKING_DIRECTORY "${game}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "recording ${FILM} failed:\n${output}")
endif()
