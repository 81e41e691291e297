# Debian's JUCE leaves out the third-party code that upstream bundles, so the
# modules that need zlib, libpng, libjpeg, FLAC and Ogg Vorbis get the
# system's libraries instead. Other platforms build upstream JUCE's copies.
add_library(tarv_system_libs INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TARV_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)
    target_link_libraries(tarv_system_libs INTERFACE PkgConfig::TARV_SYSTEM_LIBS)
endif()
