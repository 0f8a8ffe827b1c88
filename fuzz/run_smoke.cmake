# One short fuzzing run for the test suite: the seeds are read, new inputs go
# to a scratch folder emptied first (the committed seeds never change), and
# any finding fails the run with its input under FINDINGS.
foreach(var FUZZER SEEDS WORK FINDINGS SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_smoke.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${FINDINGS})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=60 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${FINDINGS} ${WORK} ${SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER}: finding (status ${status}); its input is in ${FINDINGS}")
endif()
