# Lists a test program's GoogleTest suites and registers each as one CTest
# test that runs the whole suite in one process. Included by CTest before a
# run (vc_test_suites in tests/CMakeLists.txt writes the include), and again
# whenever the program is newer than the list it wrote.
#
#   VC_PROGRAM      the test program
#   VC_NAME         the program's name, the first part of each test's name
#   VC_TESTS_FILE   the CTest file written and then included
#   VC_WORKING_DIR  the folder the tests run in
#   VC_ENVIRONMENT  the tests' environment, a list of NAME=value
#
# A process per suite rather than per test: in the sanitized build most of a
# small test's time goes to starting the program (loading and relocating
# the instrumented libraries), several times what the test itself takes.
execute_process(COMMAND ${VC_PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE errors TIMEOUT 120)
if(failed)
  message(FATAL_ERROR "${VC_PROGRAM} could not list its tests (${failed}): ${errors}")
endif()

# A suite's line starts with its name and a dot (a typed suite's line goes
# on with a comment); a test's line starts with blanks. Only the names are
# taken from the listing, whatever a test's parameters print.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\." starts "\n${listing}")
set(suites)
foreach(start IN LISTS starts)
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${start}")
  list(APPEND suites ${suite})
endforeach()

set(content)
foreach(suite IN LISTS suites)
  set(test "${VC_NAME}.${suite}")
  string(APPEND content
    "add_test([==[${test}]==] [==[${VC_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${VC_WORKING_DIR}]==]"
    " ENVIRONMENT [==[${VC_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE ${VC_TESTS_FILE} "${content}")
