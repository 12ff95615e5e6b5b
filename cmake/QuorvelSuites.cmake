# Run by ctest (through a test include file): registers one test per GoogleTest suite of a test
# program, running the suite's tests in one process with --gtest_filter=Suite.*. A process of a
# sanitized test program costs about half a second before its first test; one per suite instead of
# one per test saves most of that, while suites still run in parallel.
#
# quorvel_add_suites(EXE WORKDIR ENV...)
function(quorvel_add_suites exe workdir)
  if(NOT EXISTS "${exe}")
    get_filename_component(base "${exe}" NAME)
    add_test("${base}_NOT_BUILT" "${base}_NOT_BUILT")
    return()
  endif()
  # The listing is kept beside the program until it is rebuilt.
  set(listing "${exe}.suites")
  if(NOT EXISTS "${listing}" OR NOT "${listing}" IS_NEWER_THAN "${exe}")
    execute_process(COMMAND "${exe}" --gtest_list_tests WORKING_DIRECTORY "${workdir}"
                    OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 120)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${exe} --gtest_list_tests failed (${rc}):\n${out}")
    endif()
    # Suite lines start in the first column and end with "." (a parameterised suite's line may
    # carry a comment after it); test lines are indented.
    string(REPLACE ";" "\\;" out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${listing}" "${suites}")
  endif()
  file(READ "${listing}" suites)
  foreach(suite IN LISTS suites)
    add_test("${suite}" "${exe}" "--gtest_filter=${suite}.*")
    # A suite whose every test skipped itself (no outside tool, no corpus) is reported as skipped:
    # the summary passes none and lists skipped tests only (a failed test's list would follow
    # them), so that a suite whose tests failed is never taken for a skipped one.
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${workdir}" ENVIRONMENT "${ARGN}"
                         SKIP_REGULAR_EXPRESSION
                         "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)+([^[]|$)")
  endforeach()
endfunction()
