# cmake -DLINUX_TOOL=... -DWINDOWS_TOOL=... -DWINE=... -DLINUX_BUNDLE=...
#       -DWINDOWS_BUNDLE=... -DWORK_DIR=... -P CompareBundleRenders.cmake
# The same input and automation, played through the Linux and through the
# Windows module as a host plays them (tarv-state-exchange render), give
# files with the same bytes.
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(side linux windows)
    if(side STREQUAL "linux")
        set(command "${LINUX_TOOL}" render "${LINUX_BUNDLE}")
    else()
        set(command "${WINE}" "${WINDOWS_TOOL}" render "${WINDOWS_BUNDLE}")
    endif()
    set(output "${WORK_DIR}/${side}.f32")
    file(REMOVE "${output}")
    execute_process(COMMAND ${command} "${output}" RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT EXISTS "${output}")
        message(FATAL_ERROR "the ${side} bundle's render failed (${status}): ${errors}")
    endif()
    file(SHA256 "${output}" ${side}_hash)
    file(SIZE "${output}" ${side}_size)
    message(STATUS "${side}: ${${side}_size} bytes, sha256 ${${side}_hash}")
endforeach()
if(linux_size LESS 7680000) # 20 s of 48 kHz stereo floats, in whole blocks
    message(FATAL_ERROR "the render is too short")
endif()
if(NOT linux_hash STREQUAL windows_hash)
    message(FATAL_ERROR "the Windows and the Linux bundle render differently")
endif()
