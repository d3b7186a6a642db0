# Runs a program and judges its exit code and its output (stdout and stderr
# together): CTest's pass expressions ignore the exit code, and WILL_FAIL
# passes any failure, a crash or a missing library included.
#
#   cmake -DEXIT_CODE=<n> -DMATCH_0=<regex> [-DMATCH_1=<regex> ...]
#         -P run_and_match.cmake -- <program> [args...]
#
# Every MATCH_<i> (from 0, the first missing one ends the list) must match
# the output.
set(command)
set(after_dashes FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()
if(NOT command OR NOT DEFINED EXIT_CODE)
  message(FATAL_ERROR "usage: cmake -DEXIT_CODE=<n> -DMATCH_0=<regex> ... -P run_and_match.cmake -- <program> [args...]")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
set(failed FALSE)
if(NOT rc STREQUAL "${EXIT_CODE}")
  message("run_and_match: exit code ${rc}, expected ${EXIT_CODE}")
  set(failed TRUE)
endif()
set(i 0)
while(DEFINED MATCH_${i})
  if(NOT out MATCHES "${MATCH_${i}}")
    message("run_and_match: no line matches: ${MATCH_${i}}")
    set(failed TRUE)
  endif()
  math(EXPR i "${i} + 1")
endwhile()
if(failed)
  message(FATAL_ERROR "run_and_match: failed")
endif()
