# The desktop's libraries for a Windows build: static builds of Debian's source packages
# that script/build-windows installs into QORVEL_WINDOWS_DEPS. They are given the names the
# Linux build's pkg-config targets have, so that every module links the same names on both.
if(NOT QORVEL_WINDOWS_DEPS OR NOT EXISTS "${QORVEL_WINDOWS_DEPS}/lib")
  message(FATAL_ERROR "a Windows build needs its libraries: run script/build-windows "
    "(QORVEL_WINDOWS_DEPS='${QORVEL_WINDOWS_DEPS}')")
endif()

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)
# libpng's own static library, over zlib's static library (zlib's CMake names it zlibstatic).
set(ZLIB_INCLUDE_DIR "${QORVEL_WINDOWS_DEPS}/include" CACHE PATH "zlib's headers")
set(ZLIB_LIBRARY "${QORVEL_WINDOWS_DEPS}/lib/libzlibstatic.a" CACHE FILEPATH "zlib, static")

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE SDL2_mixer::SDL2_mixer-static)
add_library(PkgConfig::TURBOJPEG INTERFACE IMPORTED)
target_link_libraries(PkgConfig::TURBOJPEG INTERFACE libjpeg-turbo::turbojpeg-static)

# One program file with nothing to install beside it: the C and C++ runtimes and
# winpthreads linked in, and a Windows program (no console window opens with it).
add_link_options(-static -static-libgcc -static-libstdc++)
set(CMAKE_WIN32_EXECUTABLE ON)

# Windows' GL headers stop at GL 1.1: every file gets the later ones first (cmake/windows_gl.h).
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/windows_gl.h")
