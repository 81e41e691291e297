# cmake -DLINUX_TOOL=... -DWINDOWS_TOOL=... -DWINE=... -DWORK_DIR=...
#       -P CompareRenders.cmake
# Renders each golden performance with the Linux and the Windows build of
# the engine; the two must write the same bytes, since the engine's maths
# (engine/Maths.h) is the same arithmetic on both.
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(name long every-effect)
    foreach(side linux windows)
        if(side STREQUAL "linux")
            set(command "${LINUX_TOOL}")
        else()
            set(command "${WINE}" "${WINDOWS_TOOL}")
        endif()
        execute_process(COMMAND ${command} ${name} "${WORK_DIR}/${name}-${side}.f32" RESULT_VARIABLE status
                        ERROR_VARIABLE errors)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "the ${side} render of ${name} failed (${status}): ${errors}")
        endif()
    endforeach()
    execute_process(COMMAND "${LINUX_TOOL}" compare "${WORK_DIR}/${name}-linux.f32" "${WORK_DIR}/${name}-windows.f32" 0
                    RESULT_VARIABLE status OUTPUT_VARIABLE report)
    message(STATUS "${name}, Windows against Linux: ${report}")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the Windows build renders ${name} differently from the Linux build: ${report}")
    endif()
endforeach()
