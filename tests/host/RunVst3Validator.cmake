# cmake -DVALIDATOR=<Steinberg's validator> -DBUNDLE=<.vst3 bundle> [-DEXTENSIVE=ON]
#       -P RunVst3Validator.cmake
# Runs the validator over the bundle (with -e, its extensive run) and fails
# unless it ran its tests and reports none failed. Without the validator the
# test prints SKIPPED, which ctest reports as skipped.

if(NOT EXISTS "${VALIDATOR}")
    message("SKIPPED: Steinberg's VST3 validator is not at ${VALIDATOR}; "
            "it comes prebuilt in shared/tools/vst3-validator beside the source tree")
    return()
endif()

set(arguments "")
set(run "validator")
if(EXTENSIVE)
    set(arguments -e)
    set(run "validator -e")
endif()

execute_process(COMMAND "${VALIDATOR}" ${arguments} "${BUNDLE}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE report
                ERROR_VARIABLE report)

if(NOT report MATCHES "Result: ([0-9]+) tests passed, ([0-9]+) tests failed")
    message(FATAL_ERROR "${run} (exit ${status}) printed no result:\n${report}")
endif()
set(passed ${CMAKE_MATCH_1})
set(failed ${CMAKE_MATCH_2})

if(NOT status EQUAL 0 OR NOT failed EQUAL 0 OR passed EQUAL 0)
    message(FATAL_ERROR "${run} (exit ${status}): ${passed} passed, ${failed} failed:\n${report}")
endif()

message(STATUS "${run}: ${passed} tests passed, 0 failed on ${BUNDLE}")
