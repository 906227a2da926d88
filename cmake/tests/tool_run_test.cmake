# Runs a program and checks its exit status, standard output and standard
# error against regular expressions. Arguments are separated by "|".
#   cmake -DPROGRAM=<path> "-DARGS=a|b" -DSTATUS=<n> -DSTDOUT=<regex> -DSTDERR=<regex> -P tool_run_test.cmake

string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "standard output does not match ${STDOUT}:\n${out}")
endif()
if(NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "standard error does not match ${STDERR}:\n${err}")
endif()
