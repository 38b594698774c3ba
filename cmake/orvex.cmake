# orvex_library(NAME DEPS...): one static library per subsystem folder, built from
# every .cpp in the folder, so a new module needs no edit here.
function(orvex_library name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(orvex_${name} STATIC ${sources})
    target_include_directories(orvex_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(orvex_${name} PUBLIC ${ARGN})
  else()
    # A subsystem whose modules are still to come.
    add_library(orvex_${name} INTERFACE)
    target_include_directories(orvex_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(orvex_${name} INTERFACE ${ARGN})
  endif()
  add_library(orvex::${name} ALIAS orvex_${name})
endfunction()

# orvex_game_program(TARGET): puts an executable into the game folder too.
function(orvex_game_program target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ORVEX_GAME_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${target}>" "${ORVEX_GAME_DIR}/"
    VERBATIM)
endfunction()

# orvex_test_suite(NAME DEPS...): one GoogleTest executable per test folder.
function(orvex_test_suite name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    ORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVEX_GAME_DIR="${ORVEX_GAME_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${ORVEX_TEST_ENVIRONMENT})
endfunction()

# What every test runs with: settings and the player's files in folders of the build, never
# the user's own. Two properties of one value each, as the test discovery passes a value's
# list separators on as separate words.
set(ORVEX_TEST_ENVIRONMENT
  ENVIRONMENT "ORVEX_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config"
  ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${CMAKE_BINARY_DIR}/test-data")

# orvex_script_test(NAME COMMAND...): a test run by a script, in that environment.
function(orvex_script_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES ${ORVEX_TEST_ENVIRONMENT})
endfunction()
