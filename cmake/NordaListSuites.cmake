# Run after a GoogleTest program is built (cmake -P, from
# norda_discover_tests in NordaHelpers.cmake): lists the program's tests and
# writes the CTest file that registers them. A suite runs as one test
# process ("Suite.*"): starting an instrumented test program, and for the
# graphical suites a display and the toolkit, costs seconds of processor
# time, far more than most tests themselves. A suite named in EACH_TEST_FILE
# (the suites of the longest tests, see norda_test_costs) keeps one process
# per test, so that its long tests run side by side and each keeps its own
# timeout.
#   TEST_EXECUTABLE  the program
#   EMULATOR         what runs it (its words separated by |; may be empty)
#   OUT_FILE         the CTest file to write
#   EACH_TEST_FILE   the norda_test_costs file of the program's folder (may not exist)
#   TIMEOUT          each registered test's timeout in seconds
#   WORKING_DIRECTORY

cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(_each_test "")
if(EXISTS "${EACH_TEST_FILE}")
  file(STRINGS "${EACH_TEST_FILE}" _lines REGEX "^set_tests_properties")
  foreach(_line IN LISTS _lines)
    # "Suite.*" gives the suite's one process its cost; "Suite.Test" names a long test.
    if(_line MATCHES "\\[==\\[([^.]+)\\.[^*]")
      list(APPEND _each_test "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}" TIMEOUT 120
                OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${_result}):\n${_listing}")
endif()

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _listing "${_listing}")
set(_suite "")
set(_suites "")
foreach(_line IN LISTS _listing)
  # A parameterised test or suite is followed by its parameter as a comment.
  string(REGEX REPLACE " *#.*" "" _line "${_line}")
  if(_line MATCHES "^([^ ]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set("_tests_${_suite}" "")
  elseif(_line MATCHES "^  ([^ ]+)$" AND _suite)
    list(APPEND "_tests_${_suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(_command "")
foreach(_part IN LISTS EMULATOR ITEMS "${TEST_EXECUTABLE}")
  string(APPEND _command " [==[${_part}]==]")
endforeach()
set(_out "")
foreach(_suite IN LISTS _suites)
  if(_suite IN_LIST _each_test)
    set(_names "")
    foreach(_test IN LISTS "_tests_${_suite}")
      list(APPEND _names "${_suite}.${_test}")
    endforeach()
    # A test that skips itself is reported as skipped.
    set(_skip "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  else()
    # A test of the suite that skips itself is in the suite's output; the
    # suite's result is that of the tests that ran.
    set(_names "${_suite}.*")
    set(_skip "")
  endif()
  foreach(_name IN LISTS _names)
    string(APPEND _out "add_test([==[${_name}]==]${_command} [==[--gtest_filter=${_name}]==])\n")
    string(APPEND _out "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] ${_skip} TIMEOUT ${TIMEOUT})\n")
  endforeach()
endforeach()
file(WRITE "${OUT_FILE}" "${_out}")
