# Finds the JUCE 7 that the plug-in builds on: Debian's package by default,
# or the checkout named by TARV_JUCE_DIR, given as a CMake option or as an
# environment variable (the option wins; a relative path is taken from the
# folder CMake runs in). The first configure records the choice in the
# cache, so one build folder never mixes two frameworks.
#
# Sets TARV_JUCE_VERSION ("7.0.12") and adds the interface target
# tarv_juce_version, whose compile definition TARV_JUCE_VERSION carries the
# same version encoded as JUCE encodes its own: (major << 16) + (minor << 8)
# + patch. Code whose expectations depend on the framework reads that.

if(NOT TARV_JUCE_DIR AND NOT "$ENV{TARV_JUCE_DIR}" STREQUAL "")
    set(tarv_working_dir "$ENV{PWD}")
    if(NOT IS_ABSOLUTE "${tarv_working_dir}")
        set(tarv_working_dir "${PROJECT_SOURCE_DIR}")
    endif()
    get_filename_component(tarv_juce_dir "$ENV{TARV_JUCE_DIR}" ABSOLUTE BASE_DIR "${tarv_working_dir}")
    set(TARV_JUCE_DIR "${tarv_juce_dir}" CACHE PATH
        "Use this JUCE 7 checkout instead of the installed JUCE package (or set the environment variable TARV_JUCE_DIR)" FORCE)
endif()

if(TARV_JUCE_DIR)
    get_filename_component(tarv_juce_dir "${TARV_JUCE_DIR}" ABSOLUTE)
    if(NOT EXISTS "${tarv_juce_dir}/CMakeLists.txt" OR NOT EXISTS "${tarv_juce_dir}/modules/juce_core/juce_core.h")
        message(FATAL_ERROR "TARV_JUCE_DIR is ${tarv_juce_dir}, which is not a JUCE checkout "
                            "(it needs CMakeLists.txt and modules/juce_core). Point it at the top folder "
                            "of JUCE 7, or leave it empty to use Debian's package.")
    endif()
    add_subdirectory("${tarv_juce_dir}" juce EXCLUDE_FROM_ALL)
    # project(JUCE VERSION ...) sets the version in JUCE's own directory scope.
    get_directory_property(TARV_JUCE_VERSION DIRECTORY "${tarv_juce_dir}" DEFINITION JUCE_VERSION)
    set(tarv_juce_origin "${tarv_juce_dir}")
else()
    # Debian's package config accepts only an exact version request
    # (ExactVersion), so "find_package(JUCE 7 ...)" would refuse 7.0.5:
    # find it without a version and check the major version ourselves.
    find_package(JUCE CONFIG REQUIRED)
    set(TARV_JUCE_VERSION "${JUCE_VERSION}")
    set(tarv_juce_origin "${JUCE_DIR}")
endif()

if(NOT TARV_JUCE_VERSION MATCHES "^7\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "TARV needs JUCE 7, found '${TARV_JUCE_VERSION}' at ${tarv_juce_origin}")
endif()
math(EXPR tarv_juce_version_code "(7 << 16) + (${CMAKE_MATCH_1} << 8) + ${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
message(STATUS "TARV builds on JUCE ${TARV_JUCE_VERSION} from ${tarv_juce_origin}")

add_library(tarv_juce_version INTERFACE)
target_compile_definitions(tarv_juce_version INTERFACE TARV_JUCE_VERSION=${tarv_juce_version_code})
