# Run by the test program_tests_registered (tests/CMakeLists.txt): every
# suite of the whole-program test binary is registered for the file that
# defines it, and every registered suite is there.
#
#   cmake -D program=BINARY -D registry=FILE -D listing=JSON -P registered_suites.cmake
#
# The registry has a line per file: its path below tests/, then its suites.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${program} --gtest_list_tests --gtest_output=json:${listing}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${program} could not list its tests (status ${status})")
endif()

file(STRINGS ${registry} lines)
set(registered)
foreach(line ${lines})
  string(REPLACE " " ";" words "${line}")
  list(POP_FRONT words file)
  foreach(suite ${words})
    set(file_of_${suite} ${file})
    list(APPEND registered ${suite})
  endforeach()
endforeach()

file(READ ${listing} json)
string(JSON suite_count LENGTH "${json}" testsuites)
set(faults)
set(found)
math(EXPR last "${suite_count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${json}" testsuites ${index} name)
  string(JSON file GET "${json}" testsuites ${index} testsuite 0 file)
  string(REGEX REPLACE "^.*/" "" suite "${name}")  # Instance/Suite: Suite
  list(APPEND found ${suite})
  if(NOT DEFINED file_of_${suite})
    list(APPEND faults "${suite} (in ${file}) is not registered in tests/CMakeLists.txt")
  elseif(NOT file MATCHES "(^|/)${file_of_${suite}}$")
    list(APPEND faults "${suite} is defined in ${file}, but registered under ${file_of_${suite}}")
  endif()
endforeach()
foreach(suite ${registered})
  if(NOT suite IN_LIST found)
    list(APPEND faults "${suite}, registered under ${file_of_${suite}}, has no test")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "Whole-program suites and their registration differ:\n  ${faults}")
endif()
list(LENGTH found count)
message(STATUS "${count} suites, each registered for its file")
