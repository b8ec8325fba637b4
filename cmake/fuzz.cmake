# The fuzzing build: every module compiled with libFuzzer's coverage hooks and the address
# and undefined-behaviour sanitizers, so that the fuzz targets reach into the real code.
# Needs clang (Debian: clang, libclang-rt-14-dev); with another compiler the option is dropped.
if(QORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "QORVEL_FUZZ needs clang (CXX=clang++); the fuzz targets are not built")
    set(QORVEL_FUZZ OFF)
  else()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
