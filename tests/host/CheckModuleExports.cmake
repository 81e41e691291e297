# cmake -DBUNDLE=<path to the .vst3 bundle> -P CheckModuleExports.cmake
# Fails unless the module's dynamic symbol table defines exactly the three
# entry points a Linux host looks up.

file(GLOB libraries "${BUNDLE}/Contents/*-linux/*.so")
list(LENGTH libraries count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one library in ${BUNDLE}/Contents/*-linux, found ${count}: ${libraries}")
endif()

execute_process(COMMAND nm -D --defined-only --format=just-symbols "${libraries}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE symbols
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${libraries}: ${errors}")
endif()

string(REPLACE "\n" ";" symbols "${symbols}")
list(REMOVE_ITEM symbols "")
list(SORT symbols)
set(expected GetPluginFactory ModuleEntry ModuleExit)
if(NOT symbols STREQUAL expected)
    message(FATAL_ERROR "${libraries} exports:\n${symbols}\nexpected only: ${expected}")
endif()

message(STATUS "${libraries} exports only ${expected}")
