# norda_unity_build(<target> <file>...): with NORDA_UNITY_BUILD (the test
# command sets it) the target's sources are compiled a few at a time as one
# unit. At -O0 under the sanitizers most of a file's compile time goes into
# the headers and the code of their templates and inline functions, which a
# unit makes once instead of once per file. The files named are compiled on
# their own: their file-local helpers share names with those of other files.
function(norda_unity_build target)
  if(NORDA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    foreach(_separate IN LISTS ARGN)
      set_source_files_properties(${_separate} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

# norda_folder_library(<target> [DEPS ...] [SEPARATE ...])
# A static library made of every .cpp in the calling folder. A folder that
# holds no source yet becomes an INTERFACE library, so that the layout and the
# dependency graph exist before the code does. SEPARATE: see norda_unity_build.
function(norda_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SEPARATE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    add_library(${target} STATIC ${_srcs})
    norda_unity_build(${target} ${ARG_SEPARATE})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# norda_test_suite(<name> [SANDBOXED] LIBS ... [SEPARATE ...]): one GoogleTest executable
# made of every .cpp in the calling folder, its tests registered with CTest.
# SEPARATE: see norda_unity_build.
function(norda_test_suite name)
  cmake_parse_arguments(ARG "SANDBOXED" "" "LIBS;SEPARATE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  norda_unity_build(${name} ${ARG_SEPARATE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # Suites that run installer code start every test process in a state
  # directory and well-known folders of its own (process_sandbox.cpp),
  # compiled once for all of them.
  if(ARG_SANDBOXED)
    if(NOT TARGET norda_process_sandbox)
      add_library(norda_process_sandbox OBJECT ${PROJECT_SOURCE_DIR}/tests/support/process_sandbox.cpp)
      target_link_libraries(norda_process_sandbox PUBLIC platform GTest::gtest Threads::Threads)
    endif()
    target_link_libraries(${name} PRIVATE norda_process_sandbox)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE NORDA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  norda_discover_tests(${name})
endfunction()

# norda_discover_tests(<executable>): registers the GoogleTest program's
# tests with CTest once it is built, one test process per suite, or per test
# for the suites of the longest tests (cmake/NordaListSuites.cmake says
# why). The list is made again when the program or this folder's
# norda_test_costs change. Call it after setting the program's
# CROSSCOMPILING_EMULATOR, if any.
function(norda_discover_tests target)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(_costs ${CMAKE_CURRENT_BINARY_DIR}/norda_test_costs.cmake)
  get_property(_started DIRECTORY PROPERTY NORDA_TEST_COSTS_STARTED)
  if(NOT _started)
    # Written again by norda_test_costs, if this folder calls it.
    file(WRITE ${_costs} "")
  endif()
  get_property(_emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "|" _emulator "${_emulator}")
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> "-DEMULATOR=${_emulator}"
            -D OUT_FILE=${_out} -D EACH_TEST_FILE=${_costs}
            -D TIMEOUT=600 -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/NordaListSuites.cmake
    DEPENDS ${target} ${_costs} ${PROJECT_SOURCE_DIR}/cmake/NordaListSuites.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(${target}_list ALL DEPENDS ${_out})
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${_include}
    "if(EXISTS [==[${_out}]==])\n  include([==[${_out}]==])\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# norda_carry_graphical_front_end(<executable>): the program loads the
# graphical front end's module at run time (installer/app/graphical_front_end.h)
# and the module finds the core's code in the program. So the program
# exports its symbols and holds every object of the libraries the module
# uses, whether or not the program itself calls them.
function(norda_carry_graphical_front_end target)
  set(_shared installer_ui_frontend installer_ui_markup installer_core norda_common platform)
  set(_archives "")
  foreach(_lib IN LISTS _shared)
    string(APPEND _archives " $<TARGET_FILE:${_lib}>")
  endforeach()
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${_archives} -Wl,--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${_shared} ${CMAKE_DL_LIBS})
endfunction()

# norda_test_costs(<seconds> <test>...): how long these tests take (on a
# machine of eight processors, so only their order matters). A parallel
# ctest starts the costliest tests first; without it a clean checkout, which
# has no timings of an earlier run, starts them in the order they are listed,
# and a long test that starts last stretches the whole run by its length on
# a machine of few processors. A test registered here by add_test gets the
# property at once; a discovered GoogleTest test gets it when ctest reads the
# tests (so call this after norda_test_suite). A name that is no longer a
# test is passed over: the test merely loses its place in the queue. A
# GoogleTest suite with a test named here keeps one process per test (its
# tests are long, and run side by side); "Suite.*" is the one process of a
# suite whose tests share it.
function(norda_test_costs cost)
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/norda_test_costs.cmake)
  get_property(_started DIRECTORY PROPERTY NORDA_TEST_COSTS_STARTED)
  if(NOT _started)
    set_property(DIRECTORY PROPERTY NORDA_TEST_COSTS_STARTED ON)
    file(WRITE ${_file} "")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
  endif()
  foreach(_test IN LISTS ARGN)
    if(TEST ${_test})
      set_tests_properties(${_test} PROPERTIES COST ${cost})
    else()
      # ctest passes over a name it does not know.
      file(APPEND ${_file} "set_tests_properties([==[${_test}]==] PROPERTIES COST ${cost})\n")
    endif()
  endforeach()
endfunction()

# norda_script_test(<name> TIMEOUT <seconds> COMMAND <command>...): a test that
# runs a script of tools/ against this build. The script's work folder
# (sandbox, product root, state directory) is a folder of the build tree for
# this test alone, named by NORDA_SCRIPT_WORK (tools/demo/sandbox.sh,
# demo_work_folder): a run that its time limit killed leaves it there, not in
# the tests' temporary folder, and the clean-up test below removes all of them
# once every script test has ended, however each ended (what a killed script
# left immutable too: tools/machine-folders.sh, machine_remove_folder).
function(norda_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SKIP_RETURN_CODE" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED norda_script_work
                       ENVIRONMENT "NORDA_SCRIPT_WORK=${CMAKE_BINARY_DIR}/script-work/${name}")
  if(ARG_SKIP_RETURN_CODE)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
  endif()
  if(NOT TEST ScriptWork.RemovedAfterTheScriptTests)
    add_test(NAME ScriptWork.RemovedAfterTheScriptTests
             COMMAND bash -c "source \"$0\" && machine_remove_folder \"$1\""
                     ${PROJECT_SOURCE_DIR}/tools/machine-folders.sh ${CMAKE_BINARY_DIR}/script-work)
    set_tests_properties(ScriptWork.RemovedAfterTheScriptTests PROPERTIES FIXTURES_CLEANUP norda_script_work)
  endif()
endfunction()
