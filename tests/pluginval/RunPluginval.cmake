# cmake -DPLUGINVAL=<pluginval> -DXVFB_RUN=<xvfb-run> -DHOME_DIR=<folder>
#       -DPLUGIN=<.vst3 bundle or LV2 URI> [-DLV2_BUNDLE=<.lv2 bundle>]
#       -P RunPluginval.cmake
# Runs pluginval at strictness level 10 under a virtual X server, with HOME
# at a fresh folder so that no plug-in in the user's ~/.vst3 or ~/.lv2 is
# seen. For an LV2 URI the build's bundle is the only one there and on
# LV2_PATH: this pluginval looks URIs up in ~/.lv2 and the system folders,
# not on LV2_PATH. Fails unless pluginval reports SUCCESS. Without pluginval
# the test prints SKIPPED, which ctest reports as skipped.

if(NOT EXISTS "${PLUGINVAL}")
    message("SKIPPED: pluginval is not at ${PLUGINVAL}; "
            "it comes prebuilt in shared/tools/pluginval beside the source tree")
    return()
endif()

file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
set(ENV{HOME} "${HOME_DIR}")
foreach(variable XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME VST3_PATH)
    unset(ENV{${variable}})
endforeach()

if(LV2_BUNDLE)
    # A copy of the same URI in a system folder could be the one validated.
    foreach(folder /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib64/lv2 /usr/local/lib64/lv2)
        file(GLOB manifests "${folder}/*/manifest.ttl")
        foreach(manifest IN LISTS manifests)
            file(STRINGS "${manifest}" mentions REGEX "<${PLUGIN}>")
            if(mentions)
                message(FATAL_ERROR "${manifest} declares ${PLUGIN} too; pluginval could validate that copy "
                                    "instead of ${LV2_BUNDLE}")
            endif()
        endforeach()
    endforeach()

    get_filename_component(bundle_name "${LV2_BUNDLE}" NAME)
    get_filename_component(bundle_folder "${LV2_BUNDLE}" DIRECTORY)
    file(MAKE_DIRECTORY "${HOME_DIR}/.lv2")
    file(CREATE_LINK "${LV2_BUNDLE}" "${HOME_DIR}/.lv2/${bundle_name}" SYMBOLIC)
    set(ENV{LV2_PATH} "${bundle_folder}")
endif()

execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24"
                        "${PLUGINVAL}" --strictness-level 10 --validate "${PLUGIN}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE report
                ERROR_VARIABLE report)

string(REGEX MATCH "Random [a-z]+: [0-9a-fx]+" random_start "${report}")
string(REGEX MATCHALL "Starting tests in: " groups "${report}")
list(LENGTH groups group_count)

if(NOT status EQUAL 0 OR NOT report MATCHES "\nSUCCESS[ \t\r\n]*$")
    message(FATAL_ERROR "pluginval (exit ${status}, ${random_start}) did not pass ${PLUGIN}:\n${report}")
endif()

message(STATUS "pluginval at strictness level 10: ${group_count} groups of tests passed on ${PLUGIN} (${random_start})")
