# cmake -DBUNDLE=<path to the .vst3 bundle> -P CheckModuleLinks.cmake
# Fails when `ldd -r` reports an unresolved symbol or a missing library.

file(GLOB libraries "${BUNDLE}/Contents/*-linux/*.so")
list(LENGTH libraries count)

if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one library in ${BUNDLE}/Contents/*-linux, found ${count}: ${libraries}")
endif()

execute_process(COMMAND ldd -r "${libraries}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE report
                ERROR_VARIABLE report)

if(NOT status EQUAL 0 OR report MATCHES "undefined symbol" OR report MATCHES "not found")
    message(FATAL_ERROR "ldd -r ${libraries} (exit ${status}):\n${report}")
endif()

message(STATUS "all symbols of ${libraries} resolve")
