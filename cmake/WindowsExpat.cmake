# Debian ships no MinGW build of expat, so the Windows cross build compiles
# Debian's source of it (the upstream tarball that "apt-get source expat"
# fetches; scripts/build-windows.sh does that) into a static library. It is
# presented as EXPAT::EXPAT and satisfies find_package(EXPAT), as the system
# library does on Linux.
set(TARV_EXPAT_TARBALL "" CACHE FILEPATH "expat's source tarball (expat_*.orig.tar.gz) for the Windows build")
if(NOT EXISTS "${TARV_EXPAT_TARBALL}")
    message(FATAL_ERROR "The Windows build needs expat's source: pass -DTARV_EXPAT_TARBALL=<expat_*.orig.tar.gz> "
        "(scripts/build-windows.sh fetches it with \"apt-get source --download-only --tar-only expat\")")
endif()

set(tarv_expat_unpacked "${CMAKE_BINARY_DIR}/expat-source")
file(SHA256 "${TARV_EXPAT_TARBALL}" tarv_expat_hash)
if(NOT EXISTS "${tarv_expat_unpacked}/${tarv_expat_hash}")
    file(REMOVE_RECURSE "${tarv_expat_unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${TARV_EXPAT_TARBALL}" DESTINATION "${tarv_expat_unpacked}")
    file(TOUCH "${tarv_expat_unpacked}/${tarv_expat_hash}")
endif()
file(GLOB tarv_expat_lists "${tarv_expat_unpacked}/*/expat/CMakeLists.txt")
if(NOT tarv_expat_lists)
    message(FATAL_ERROR "${TARV_EXPAT_TARBALL} holds no expat/CMakeLists.txt")
endif()
get_filename_component(tarv_expat_dir "${tarv_expat_lists}" DIRECTORY)

# The library alone, static (its CMake adds XML_STATIC for its users).
set(EXPAT_SHARED_LIBS OFF)
set(EXPAT_BUILD_TOOLS OFF)
set(EXPAT_BUILD_EXAMPLES OFF)
set(EXPAT_BUILD_TESTS OFF)
set(EXPAT_BUILD_DOCS OFF)
set(EXPAT_BUILD_PKGCONFIG OFF)
set(EXPAT_ENABLE_INSTALL OFF)
add_subdirectory("${tarv_expat_dir}" expat EXCLUDE_FROM_ALL)

add_library(EXPAT::EXPAT ALIAS expat)
set(EXPAT_INCLUDE_DIR "${tarv_expat_dir}/lib" CACHE PATH "" FORCE)
set(EXPAT_LIBRARY expat CACHE STRING "" FORCE)
