# norda_fuzz_target(<name> SOURCES ... [COVERAGE ...] [LIBRARIES ...])
# One fuzz target: a file that defines LLVMFuzzerTestOneInput (and perhaps
# LLVMFuzzerInitialize), built one of two ways.
#   - With NORDA_FUZZ and clang: a libFuzzer program (tools/fuzz.sh). The
#     COVERAGE sources, which also live in the LIBRARIES, are compiled into
#     it so that libFuzzer sees their coverage.
#   - With the tests: the same target file linked with a driver that
#     replays the target's seed inputs once (bench/fuzz/replay_main.cpp),
#     registered as the CTest test <name>, so a target that stops compiling
#     or fails on a seed fails the test command. The seeds are those
#     tools/fuzz.sh starts from (tools/fuzz-seeds.sh).
# Every target defined here is listed in <build>/fuzz-targets.txt, which
# tools/fuzz.sh runs.
function(norda_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;COVERAGE;LIBRARIES" ${ARGN})
  if(NORDA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${ARG_SOURCES} ${ARG_COVERAGE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  elseif(NORDA_BUILD_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/fuzz/replay_main.cpp)
    # For the check that the fuzz build compiles (norda_fuzz_clang_check):
    # the target's own sources, and the definitions its folder adds (a
    # toolkit's use file adds some).
    set(_own "")
    foreach(_source IN LISTS ARG_SOURCES)
      get_filename_component(_source ${_source} ABSOLUTE)
      list(APPEND _own ${_source})
    endforeach()
    get_directory_property(_folder_definitions COMPILE_DEFINITIONS)
    set_target_properties(${name} PROPERTIES NORDA_FUZZ_SOURCES "${_own}"
                                             NORDA_FUZZ_DEFINITIONS "${_folder_definitions}")
    add_test(NAME ${name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tools/fuzz-replay.sh ${name} $<TARGET_FILE:${name}>
                     $<TARGET_FILE:norda-package-writer> $<TARGET_FILE:norda-platform>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY NORDA_FUZZ_TARGETS ${name})
endfunction()

# Writes the list of the fuzz targets defined so far, one a line.
function(norda_fuzz_write_list)
  get_property(_targets GLOBAL PROPERTY NORDA_FUZZ_TARGETS)
  list(SORT _targets)
  list(JOIN _targets "\n" _text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${_text}\n")
endfunction()

# The project's static libraries `target` links, directly or not.
function(_norda_fuzz_libraries target out)
  set(_found ${${out}})
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(NOT _links)
    set(_links "")
  endif()
  foreach(_lib IN LISTS _links)
    if(TARGET ${_lib} AND NOT _lib IN_LIST _found)
      get_target_property(_type ${_lib} TYPE)
      get_target_property(_imported ${_lib} IMPORTED)
      if(_type STREQUAL "STATIC_LIBRARY" AND NOT _imported)
        list(APPEND _found ${_lib})
        _norda_fuzz_libraries(${_lib} _found)
      endif()
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Writes, for one target, the compiler's arguments (response file
# <folder>/<target>.args: the target's include folders and definitions, as
# it would be compiled) and the sources to check with them (<target>.sources).
function(_norda_fuzz_clang_unit folder target sources extra_definitions)
  # The compiler's own folders are its business: named with -I they would
  # come before clang's own headers.
  set(_implicit "")
  foreach(_folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _folder "${_folder}")
    list(APPEND _implicit "^${_folder}/?$")
  endforeach()
  list(JOIN _implicit "|" _implicit)
  set(_includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  if(_implicit)
    set(_includes "$<FILTER:${_includes},EXCLUDE,${_implicit}>")
  endif()
  set(_definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(_text "-std=c++${CMAKE_CXX_STANDARD}\n")
  string(APPEND _text "$<$<BOOL:${_includes}>:\"-I$<JOIN:${_includes},\"\n\"-I>\"\n>")
  string(APPEND _text "$<$<BOOL:${_definitions}>:\"-D$<JOIN:${_definitions},\"\n\"-D>\"\n>")
  foreach(_definition IN LISTS extra_definitions)
    string(APPEND _text "\"-D${_definition}\"\n")
  endforeach()
  file(GENERATE OUTPUT ${folder}/${target}.args CONTENT "${_text}")
  list(JOIN sources "\n" _list)
  file(WRITE ${folder}/${target}.sources "${_list}\n")
endfunction()

# norda_fuzz_clang_check(): in the test build (gcc), the test
# fuzz_targets_compile_with_clang checks that everything tools/fuzz.sh
# builds compiles with clang, the compiler that script uses: each fuzz
# target's own sources, every source of the project's libraries they link,
# and the programs its seed functions use (`seed_tools` there). Checked for
# syntax and meaning (-fsyntax-only), without code: a build of all of it
# with the fuzzer's instrumentation would take the test command many
# minutes. Skipped where clang is not installed.
function(norda_fuzz_clang_check)
  if(NORDA_FUZZ OR NOT NORDA_BUILD_TESTS)
    return()
  endif()
  set(_folder ${CMAKE_BINARY_DIR}/fuzz-clang-check)
  file(REMOVE_RECURSE ${_folder})
  get_property(_targets GLOBAL PROPERTY NORDA_FUZZ_TARGETS)
  set(_libraries "")
  foreach(_target IN LISTS _targets)
    get_target_property(_own ${_target} NORDA_FUZZ_SOURCES)
    get_target_property(_folder_definitions ${_target} NORDA_FUZZ_DEFINITIONS)
    if(NOT _folder_definitions)
      set(_folder_definitions "")
    endif()
    _norda_fuzz_clang_unit(${_folder} ${_target} "${_own}" "${_folder_definitions}")
    _norda_fuzz_libraries(${_target} _libraries)
  endforeach()
  # Kept in step with seed_tools in tools/fuzz.sh.
  foreach(_tool norda-package-writer)
    _norda_fuzz_libraries(${_tool} _libraries)
    list(APPEND _programs ${_tool})
  endforeach()
  foreach(_target IN LISTS _libraries _programs)
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_source_folder ${_target} SOURCE_DIR)
    set(_checked "")
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "\\.(cpp|cc|cxx)$")
        get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${_source_folder})
        list(APPEND _checked ${_source})
      endif()
    endforeach()
    get_directory_property(_folder_definitions DIRECTORY ${_source_folder} COMPILE_DEFINITIONS)
    _norda_fuzz_clang_unit(${_folder} ${_target} "${_checked}" "${_folder_definitions}")
  endforeach()
  add_test(NAME fuzz_targets_compile_with_clang
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/fuzz-clang-check.sh ${_folder})
  # About three minutes of one processor: started among the first by a
  # parallel ctest, so that it does not stretch the end of the run. It is
  # all compiler time, so a machine busy with twice as many loops as it has
  # processors stretches it past 15 minutes: its limit leaves room for that.
  set_tests_properties(fuzz_targets_compile_with_clang PROPERTIES TIMEOUT 2700 LABELS fuzz SKIP_RETURN_CODE 77
                                                                  COST 170)
endfunction()
