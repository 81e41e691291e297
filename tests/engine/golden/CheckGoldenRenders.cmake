# cmake -DTOOL=<tarv-render-output> [-DEMULATOR=<wine>] -DWORK_DIR=<dir> -P CheckGoldenRenders.cmake
# Renders each golden performance (golden/RenderOutput.cpp) and compares the
# SHA-256 of its bytes with the one below. Every build of the engine, on
# Linux and on Windows, with GCC or Clang, must give these hashes: the engine's
# maths (engine/Maths.h) is plain IEEE arithmetic, the same everywhere.
#
# The hashes change only when the engine's output is meant to change; the
# commit that changes them says why.
set(tarv_golden_renders
    "long" "2185cd52ba046e2791b6729876f6ccd7fb24798d5a998f55a23aa6d75529123c"
    "every-effect" "486a554157490c1dbfdfc88a5f7a01000c5f27f668aa76694701668f5aa6a26c")

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")
list(LENGTH tarv_golden_renders count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET tarv_golden_renders ${i} name)
    list(GET tarv_golden_renders ${j} expected)
    set(output "${WORK_DIR}/${name}.f32")
    file(REMOVE "${output}")
    execute_process(COMMAND ${EMULATOR} "${TOOL}" "${name}" "${output}" RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT EXISTS "${output}")
        string(APPEND failures "\n  ${name}: the render failed (${status}): ${errors}")
        continue()
    endif()
    file(SHA256 "${output}" actual)
    file(SIZE "${output}" bytes)
    if(actual STREQUAL expected)
        message(STATUS "${name}: ${bytes} bytes, sha256 ${actual} as expected")
    else()
        string(APPEND failures "\n  ${name}: sha256 ${actual} (${bytes} bytes), expected ${expected}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "the golden renders differ:${failures}")
endif()
