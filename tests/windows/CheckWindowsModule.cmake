# cmake -DMODULE=<.vst3 library> -DOBJDUMP=<objdump> -DSYSTEM_DIR=<Windows
#       system folder> -P CheckWindowsModule.cmake
# Fails unless the module's export table names exactly the three entry points
# a Windows host looks up, and every DLL it imports is one that Windows
# itself ships (here: Wine's system folder), not the MinGW runtime.

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE headers
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}: ${errors}")
endif()

# The names follow the "[Ordinal/Name Pointer] Table" line, one a line.
string(REPLACE "\n" ";" lines "${headers}")
set(exports)
set(in_names OFF)
foreach(line IN LISTS lines)
    if(line MATCHES "Ordinal/Name Pointer")
        set(in_names ON)
    elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_]*)$")
        list(APPEND exports "${CMAKE_MATCH_1}")
    else()
        set(in_names OFF)
    endif()
endforeach()
list(SORT exports)
set(expected ExitDll GetPluginFactory InitDll)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports:\n${exports}\nexpected only: ${expected}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
if(NOT imports)
    message(FATAL_ERROR "found no import table in ${MODULE}")
endif()
foreach(dll IN LISTS imports)
    string(TOLOWER "${dll}" lower)
    if(lower MATCHES "^lib" OR NOT EXISTS "${SYSTEM_DIR}/${lower}")
        message(FATAL_ERROR "${MODULE} imports ${dll}, which is not a Windows system DLL")
    endif()
endforeach()

message(STATUS "${MODULE} exports only ${expected} and imports only system DLLs: ${imports}")
