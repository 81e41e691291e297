# cmake -DROOT=<source tree> -P CheckLibraryCalls.cmake
# cmake -DSAMPLE=<file> -P CheckLibraryCalls.cmake
# The audio path takes its transcendental functions from engine/Maths.h
# only, so that every build computes the same bits; a call of the C
# library's sin, tanh, exp, pow and the like anywhere on it fails this
# check. With SAMPLE, every line of that file that is not blank must be
# caught (the check's own test).
set(tarv_functions "a?sinh?|a?cosh?|a?tanh?|atan2|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot")
# A call: the name (with an f or l suffix), spaces, an opening parenthesis;
# either qualified with std:: or standing alone (not a member, not maths::).
set(tarv_call "(std::|[^A-Za-z0-9_.:>]|^)(${tarv_functions})[fl]? *\\(")

# The text of a file without its comments and string literals.
function(tarv_code_of path out)
    file(READ "${path}" text)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED SAMPLE)
    file(STRINGS "${SAMPLE}" lines)
    set(missed "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            continue()
        endif()
        string(REGEX REPLACE "//[^\n]*" "" code "${line}")
        if(NOT code MATCHES "${tarv_call}")
            string(APPEND missed "\n  ${line}")
        endif()
    endforeach()
    if(missed)
        message(FATAL_ERROR "the check misses these calls:${missed}")
    endif()
    return()
endif()

file(GLOB_RECURSE tarv_audio_path
    "${ROOT}/source/engine/*.h" "${ROOT}/source/engine/*.cpp"
    "${ROOT}/tests/engine/ReferenceEngine.*" "${ROOT}/tests/engine/ReferenceEffects.*")
list(APPEND tarv_audio_path
    "${ROOT}/source/processor/TarvProcessor.cpp" "${ROOT}/source/processor/ParameterLayout.cpp")
list(FILTER tarv_audio_path EXCLUDE REGEX "/source/engine/Maths(Kernels)?\\.h$")

set(found "")
foreach(path IN LISTS tarv_audio_path)
    tarv_code_of("${path}" code)
    # One list element per line: semicolons and brackets would split or join them.
    string(REPLACE ";" "," code "${code}")
    string(REPLACE "[" "{" code "${code}")
    string(REPLACE "]" "}" code "${code}")
    string(REPLACE "\n" ";" code_lines "${code}")
    foreach(line IN LISTS code_lines)
        if(line MATCHES "${tarv_call}")
            file(RELATIVE_PATH where "${ROOT}" "${path}")
            string(STRIP "${line}" line)
            string(APPEND found "\n  ${where}: ${line}")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "the audio path calls the C library's maths; call tarv::maths (engine/Maths.h) instead:${found}")
endif()
list(LENGTH tarv_audio_path checked)
message(STATUS "${checked} files of the audio path call no library maths")
