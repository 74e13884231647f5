# A short fuzz run over the seed corpus: cmake -DFUZZER= -DRUNS= -DDICT= -DSEEDS= -DSCRATCH= -P
# New inputs go to SCRATCH, emptied first, so the seeds in the source tree never change.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=8192 -rss_limit_mb=2048 -timeout=25
    -dict=${DICT} -artifact_prefix=${SCRATCH}/ ${SCRATCH} ${SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the input is in ${SCRATCH}")
endif()
