# Mends faults in the framework's own code that hosts and damaged files
# reach. The framework stays as it is installed: each module that needs a
# mend is copied into the build folder, the patches in cmake/juce-patches
# are applied to the copy, and the framework's module targets are pointed
# at it. Each patch file's header says what it mends and why.
#
# A patch named NAME is taken from NAME-<JUCE version>.patch when the
# framework's code differs between versions, and from NAME.patch otherwise.
# A patch that does not apply stops the configure: a build never ships
# without its mends.
#
# TARV_JUCE_PATCHES_SKIP lists patch names to leave out, for showing that a
# patch's test fails without it; release builds leave it empty.

set(TARV_JUCE_PATCHES_SKIP "" CACHE STRING "Patches of cmake/juce-patches to leave out (for checking their tests; leave empty)")

# The modules that the patches touch, and the patches in the order applied.
set(tarv_patched_juce_modules juce_core juce_data_structures juce_audio_plugin_client)
set(tarv_juce_patches
    base64-size-prefix
    binary-reader-bounds
    vst3-private-data-size
    vst3-block-size)

find_program(TARV_PATCH_PROGRAM patch REQUIRED)

get_target_property(tarv_juce_modules_root juce_core INTERFACE_JUCE_MODULE_PATH)
set(tarv_patch_dir "${PROJECT_SOURCE_DIR}/cmake/juce-patches")
set(tarv_patched_root "${CMAKE_BINARY_DIR}/juce-patched")

set(tarv_patch_files "")
foreach(name IN LISTS tarv_juce_patches)
    if(name IN_LIST TARV_JUCE_PATCHES_SKIP)
        message(WARNING "JUCE patch ${name} is left out (TARV_JUCE_PATCHES_SKIP): this build carries the fault it mends")
        continue()
    endif()
    if(EXISTS "${tarv_patch_dir}/${name}-${TARV_JUCE_VERSION}.patch")
        list(APPEND tarv_patch_files "${tarv_patch_dir}/${name}-${TARV_JUCE_VERSION}.patch")
    elseif(EXISTS "${tarv_patch_dir}/${name}.patch")
        list(APPEND tarv_patch_files "${tarv_patch_dir}/${name}.patch")
    else()
        message(FATAL_ERROR "No JUCE patch ${name} for JUCE ${TARV_JUCE_VERSION} in ${tarv_patch_dir}: "
                            "port ${name}.patch to this version (or name it ${name}-${TARV_JUCE_VERSION}.patch)")
    endif()
endforeach()

# The copy is made again only when the framework or a patch changes, so that
# a configure that changes nothing rebuilds nothing.
set(tarv_patch_fingerprint "${tarv_juce_modules_root};${TARV_JUCE_VERSION}")
foreach(file IN LISTS tarv_patch_files)
    file(SHA256 "${file}" hash)
    string(APPEND tarv_patch_fingerprint ";${file}=${hash}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endforeach()
set(tarv_patch_stamp "${tarv_patched_root}/patched.stamp")
set(tarv_previous_fingerprint "")
if(EXISTS "${tarv_patch_stamp}")
    file(READ "${tarv_patch_stamp}" tarv_previous_fingerprint)
endif()

if(NOT tarv_previous_fingerprint STREQUAL tarv_patch_fingerprint)
    file(REMOVE_RECURSE "${tarv_patched_root}")
    file(MAKE_DIRECTORY "${tarv_patched_root}")
    foreach(module IN LISTS tarv_patched_juce_modules)
        file(COPY "${tarv_juce_modules_root}/${module}" DESTINATION "${tarv_patched_root}")
    endforeach()
    foreach(file IN LISTS tarv_patch_files)
        execute_process(
            COMMAND "${TARV_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1 -d "${tarv_patched_root}" -i "${file}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${tarv_patched_root}")
            message(FATAL_ERROR "JUCE patch ${file} does not apply to JUCE ${TARV_JUCE_VERSION} "
                                "from ${tarv_juce_modules_root}:\n${output}")
        endif()
        get_filename_component(patch_name "${file}" NAME)
        message(STATUS "JUCE patch applied: ${patch_name}")
    endforeach()
    file(WRITE "${tarv_patch_stamp}" "${tarv_patch_fingerprint}")
endif()

# Point every target that compiles one of these modules at the copy's
# sources, and put the copy's folder ahead of the framework's on every
# include path of the project, so that each translation unit sees the copy.
# Every target the framework defines in its folder (the project's, for
# Debian's package; JUCE's own, for a checkout) whose sources lie in a
# patched module: the modules themselves, the plug-in wrappers and the
# wrappers' shared utilities.
set(tarv_framework_dirs "${PROJECT_SOURCE_DIR}")
if(TARV_JUCE_DIR)
    set(pending "${TARV_JUCE_DIR}")
    while(pending)
        list(POP_FRONT pending dir)
        list(APPEND tarv_framework_dirs "${dir}")
        get_directory_property(subdirs DIRECTORY "${dir}" SUBDIRECTORIES)
        list(APPEND pending ${subdirs})
    endwhile()
endif()
set(tarv_module_targets "")
foreach(dir IN LISTS tarv_framework_dirs)
    get_directory_property(targets DIRECTORY "${dir}" BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} INTERFACE_SOURCES)
        foreach(module IN LISTS tarv_patched_juce_modules)
            string(FIND "${sources}" "${tarv_juce_modules_root}/${module}/" at)
            if(at GREATER_EQUAL 0)
                list(APPEND tarv_module_targets ${target})
                break()
            endif()
        endforeach()
    endforeach()
endforeach()
foreach(required juce_core juce_data_structures juce_audio_plugin_client_VST3)
    if(NOT required IN_LIST tarv_module_targets)
        message(FATAL_ERROR "The framework no longer defines the module target ${required} with its sources; "
                            "cmake/JucePatches.cmake must learn where they went")
    endif()
endforeach()

foreach(target IN LISTS tarv_module_targets)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    if(sources)
        set(moved "")
        foreach(source IN LISTS sources)
            foreach(module IN LISTS tarv_patched_juce_modules)
                string(REPLACE "${tarv_juce_modules_root}/${module}/" "${tarv_patched_root}/${module}/" source "${source}")
            endforeach()
            list(APPEND moved "${source}")
        endforeach()
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${moved}")
    endif()
endforeach()
include_directories(BEFORE "${tarv_patched_root}")
