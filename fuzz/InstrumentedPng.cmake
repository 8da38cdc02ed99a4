# libpng built from a source folder (INSTALLER_PNG_SOURCE) into a static library that
# takes the place of the system's PNG::PNG, compiled with the sanitizers and, in the
# fuzz build, the fuzzer's coverage instrumentation, so that the PNG fuzz target steers
# by libpng's own branches. scripts/fuzz fetches Debian's source package for it.
set(_png ${INSTALLER_PNG_SOURCE})
if(NOT EXISTS ${_png}/png.c OR NOT EXISTS ${_png}/scripts/pnglibconf.h.prebuilt)
  message(FATAL_ERROR "INSTALLER_PNG_SOURCE=${_png} holds no libpng source")
endif()
# The library's configuration as released, without the generator its own build runs.
configure_file(${_png}/scripts/pnglibconf.h.prebuilt
               ${CMAKE_CURRENT_BINARY_DIR}/instrumented-png/pnglibconf.h COPYONLY)
set(_png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
                 pngtrans pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM _png_sources PREPEND ${_png}/)
list(TRANSFORM _png_sources APPEND .c)
add_library(instrumented_png STATIC ${_png_sources})
target_include_directories(instrumented_png SYSTEM BEFORE PUBLIC
                           ${_png} ${CMAKE_CURRENT_BINARY_DIR}/instrumented-png)
# Plain C on every processor: the hand-written SIMD filters are left out.
target_compile_definitions(instrumented_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_MIPS_MSA_OPT=0
                           PNG_POWERPC_VSX_OPT=0 PNG_INTEL_SSE_OPT=0)
target_compile_options(instrumented_png PRIVATE -w)
if(INSTALLER_SANITIZE OR INSTALLER_FUZZ)
  target_compile_options(instrumented_png PRIVATE ${_san})
endif()
if(INSTALLER_FUZZ)
  target_compile_options(instrumented_png PRIVATE -fsanitize=fuzzer-no-link)
endif()
target_link_libraries(instrumented_png PUBLIC ZLIB::ZLIB m)
add_library(PNG::PNG ALIAS instrumented_png)
message(STATUS "libpng: built from ${_png}")
