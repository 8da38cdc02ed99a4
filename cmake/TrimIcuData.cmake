# Builds a libicudata.so that holds only some of ICU's data. Run in script mode:
#
#   cmake -DINPUT=libicudata.so.N -DOUTPUT=... -DKEEP=resources/icu-data.txt
#         -DOBJCOPY=... -DICUPKG=... -DGENCCODE=... -DCC=... -DSTRIP=... -P TrimIcuData.cmake
#
# ICU's data is one common package, linked into libicudata as the symbol icudtNN_dat
# (the library's whole .rodata). It is taken out, the items KEEP does not name are
# removed with icupkg, and the rest is compiled back into a library of the same soname
# with genccode and the C compiler. The result depends only on the input and KEEP.
cmake_minimum_required(VERSION 3.25)

foreach(var INPUT OUTPUT KEEP OBJCOPY ICUPKG GENCCODE CC STRIP)
  if(NOT ${var})
    message(FATAL_ERROR "TrimIcuData: ${var} is not given (icu-devtools has icupkg and genccode)")
  endif()
endforeach()

get_filename_component(_soname ${INPUT} NAME)
if(NOT _soname MATCHES "^libicudata\\.so\\.([0-9]+)$")
  message(FATAL_ERROR "TrimIcuData: ${INPUT} is not libicudata.so.N")
endif()
set(_package icudt${CMAKE_MATCH_1}l)
set(_work ${OUTPUT}.work)
file(REMOVE_RECURSE ${_work})
file(MAKE_DIRECTORY ${_work})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${_work} RESULT_VARIABLE _status
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "TrimIcuData: ${ARGN} failed:\n${_out}")
  endif()
endfunction()

file(REAL_PATH ${INPUT} _real)
run(${OBJCOPY} --dump-section .rodata=${_work}/${_package}.dat ${_real} ${_work}/unused.so)
execute_process(COMMAND ${ICUPKG} -l ${_work}/${_package}.dat OUTPUT_VARIABLE _items
                RESULT_VARIABLE _status ERROR_QUIET)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "TrimIcuData: the .rodata of ${INPUT} is not an ICU data package")
endif()
string(REPLACE "\n" ";" _items "${_items}")

file(STRINGS ${KEEP} _patterns REGEX "^[^#]")
set(_removed)
set(_kept 0)
foreach(item IN LISTS _items)
  if(item STREQUAL "")
    continue()
  endif()
  set(_keep FALSE)
  foreach(pattern IN LISTS _patterns)
    if(item MATCHES "^${pattern}$")
      set(_keep TRUE)
      break()
    endif()
  endforeach()
  if(_keep)
    math(EXPR _kept "${_kept} + 1")
  else()
    string(APPEND _removed "${item}\n")
  endif()
endforeach()
if(_kept EQUAL 0)
  message(FATAL_ERROR "TrimIcuData: ${KEEP} names nothing of ${INPUT}")
endif()
file(WRITE ${_work}/removed.lst "${_removed}")

file(MAKE_DIRECTORY ${_work}/out)
run(${ICUPKG} -r removed.lst ${_package}.dat out/${_package}.dat)
# genccode names the symbol after the file: icudtNN_dat, as libicuuc looks for it.
string(REGEX REPLACE "l$" "" _symbol ${_package})
file(RENAME ${_work}/out/${_package}.dat ${_work}/out/${_symbol}.dat)
run(${GENCCODE} -d . out/${_symbol}.dat)
file(GLOB _source ${_work}/*_dat.c)
run(${CC} -shared -fPIC -O2 -Wl,-soname,${_soname} -o ${_work}/${_soname} ${_source})
run(${STRIP} --strip-debug ${_work}/${_soname})
file(COPY_FILE ${_work}/${_soname} ${OUTPUT})
file(REMOVE_RECURSE ${_work})
