# Cross-building for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
# The posix flavour of the compilers: its C++ runtime has std::thread and the winpthreads
# library, which the program's writer thread and the libraries' own threads use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QORVEL_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QORVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QORVEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${QORVEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QORVEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the cross sysroot and from the prefixes named in
# CMAKE_PREFIX_PATH (the dependencies built for Windows), never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QORVEL_MINGW_TRIPLET})
# QORVEL_WINDOWS_DEPS: the prefix the dependencies were installed into (script/build-windows).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QORVEL_WINDOWS_DEPS)
if(QORVEL_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QORVEL_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run on the build machine through Wine where a build wants to run one (none of
# the program's own targets does).
find_program(QORVEL_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(QORVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QORVEL_WINE})
endif()
