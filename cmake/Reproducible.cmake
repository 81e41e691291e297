# Release builds that give the same bytes wherever the tree is checked out:
# the source tree, the build folder and the framework's checkout are written
# into the binaries (assertion texts, __FILE__) under fixed names instead of
# their absolute paths. Only paths change; the code and its arithmetic are
# the same as without this option.
option(TARV_REPRODUCIBLE "Map the source, build and framework folders to fixed names in the binaries" OFF)

if(TARV_REPRODUCIBLE)
    # -ffile-prefix-map covers __FILE__, debug information and profile paths.
    # GCC applies the last mapping that matches, so the build folder, which
    # may lie inside the source tree, comes after it.
    set(tarv_reproducible_juce_dir "${TARV_JUCE_DIR}")
    if(NOT tarv_reproducible_juce_dir)
        set(tarv_reproducible_juce_dir "$ENV{TARV_JUCE_DIR}")
    endif()
    if(tarv_reproducible_juce_dir)
        get_filename_component(tarv_reproducible_juce_dir "${tarv_reproducible_juce_dir}" ABSOLUTE)
        add_compile_options("-ffile-prefix-map=${tarv_reproducible_juce_dir}=juce")
    endif()
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=tarv"
                        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
    if(WIN32)
        # The PE header's time stamp would be the link time.
        add_link_options("LINKER:--no-insert-timestamp")
    endif()
endif()
