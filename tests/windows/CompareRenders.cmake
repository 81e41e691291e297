# cmake -DLINUX_TOOL=... -DWINDOWS_TOOL=... -DWINE=... -DWORK_DIR=...
#       -P CompareRenders.cmake
# Renders the same performance with the Linux and the Windows build of the
# engine. The MinGW runtime's exp, log, pow, sin, tan and tanh round
# otherwise than glibc's in the last bit, so about a tenth of the samples differ, by at most
# 7e-8 (-143 dBFS) on 60 seconds; the limit, -120 dBFS, leaves room for that
# and catches any real divergence.
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(side linux windows)
    if(side STREQUAL "linux")
        set(command "${LINUX_TOOL}")
    else()
        set(command "${WINE}" "${WINDOWS_TOOL}")
    endif()
    execute_process(COMMAND ${command} "${WORK_DIR}/${side}.f32" RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the ${side} render failed (${status}): ${errors}")
    endif()
endforeach()
execute_process(COMMAND "${LINUX_TOOL}" compare "${WORK_DIR}/linux.f32" "${WORK_DIR}/windows.f32" 1e-6
                RESULT_VARIABLE status OUTPUT_VARIABLE report)
message(STATUS "Windows against Linux: ${report}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the Windows build renders differently from the Linux build: ${report}")
endif()
