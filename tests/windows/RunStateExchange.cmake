# cmake -DLINUX_TOOL=... -DWINDOWS_TOOL=... -DWINE=... -DLINUX_BUNDLE=...
#       -DWINDOWS_BUNDLE=... -DWORK_DIR=... -P RunStateExchange.cmake
# A state saved by each module restores into the other to the same
# parameter values and scale, the two modules save the same values, and
# damaged and hostile states leave the same state behind in both.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}): ${output}${errors}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(values blob result)
    run("${LINUX_TOOL}" values "${blob}")
    if(output STREQUAL "")
        message(FATAL_ERROR "${blob} holds no values")
    endif()
    set(${result} "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(linux "${LINUX_TOOL}")
set(windows "${WINE}" "${WINDOWS_TOOL}")

run(${linux} save "${LINUX_BUNDLE}" "${WORK_DIR}/linux.state")
run(${windows} save "${WINDOWS_BUNDLE}" "${WORK_DIR}/windows.state")
run(${windows} restore "${WINDOWS_BUNDLE}" "${WORK_DIR}/linux.state" "${WORK_DIR}/linux-in-windows.state")
run(${linux} restore "${LINUX_BUNDLE}" "${WORK_DIR}/windows.state" "${WORK_DIR}/windows-in-linux.state")

values("${WORK_DIR}/linux.state" linux_values)
values("${WORK_DIR}/windows.state" windows_values)
values("${WORK_DIR}/linux-in-windows.state" linux_in_windows)
values("${WORK_DIR}/windows-in-linux.state" windows_in_linux)

if(NOT linux_in_windows STREQUAL linux_values)
    message(FATAL_ERROR "the Linux state restored into the Windows module as\n${linux_in_windows}\ninstead of\n${linux_values}")
endif()
if(NOT windows_in_linux STREQUAL windows_values)
    message(FATAL_ERROR "the Windows state restored into the Linux module as\n${windows_in_linux}\ninstead of\n${windows_values}")
endif()
if(NOT windows_values STREQUAL linux_values)
    message(FATAL_ERROR "the modules save different values:\nLinux\n${linux_values}\nWindows\n${windows_values}")
endif()
run(${linux} hostile "${LINUX_BUNDLE}")
set(linux_report "${output}")
run(${windows} hostile "${WINDOWS_BUNDLE}")
string(REPLACE "\r" "" windows_report "${output}")
if(NOT windows_report STREQUAL linux_report)
    message(FATAL_ERROR "hostile states left different states:\nLinux\n${linux_report}\nWindows\n${windows_report}")
endif()

message(STATUS "Both ways, every value and the scale came back:\n${linux_values}")
