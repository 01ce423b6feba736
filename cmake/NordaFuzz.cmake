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
