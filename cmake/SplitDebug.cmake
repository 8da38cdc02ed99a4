# Keeps the debug information of a program that goes into installer bundles beside the
# build, not in the program: after each link the target's file is stripped of it, and a
# TARGET.debug file beside it holds it, named in the stripped file's .gnu_debuglink so
# that debuggers and sanitizer reports still find it. The symbol table goes with it:
# the loader needs only the dynamic symbols, and debuggers read the full table from
# TARGET.debug. Whatever the build type, the copy that bundles carry is then as small as
# a stripped release build's.
function(installer_split_debug target)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "installer_split_debug: objcopy and strip are needed")
  endif()
  set(_file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${_file} ${_file}.debug
    COMMAND ${CMAKE_STRIP} --strip-all ${_file}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${_file}.debug ${_file}
    VERBATIM)
endfunction()
