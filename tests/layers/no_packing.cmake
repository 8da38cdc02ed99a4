# Fails when a function or object defined in the library PACK is also defined in the
# executable INSTALLER.
execute_process(COMMAND nm -C --defined-only ${PACK} OUTPUT_VARIABLE pack_symbols
                RESULT_VARIABLE pack_status)
execute_process(COMMAND nm -C --defined-only ${INSTALLER} OUTPUT_VARIABLE installer_symbols
                RESULT_VARIABLE installer_status)
if(NOT pack_status EQUAL 0 OR NOT installer_status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PACK} or ${INSTALLER}")
endif()
# The global functions and data of the library: " T name" and " D name" lines.
string(REGEX MATCHALL "\n[0-9a-f]+ [TDB] [^\n]+" defined "\n${pack_symbols}")
set(found "")
set(checked 0)
foreach(line IN LISTS defined)
  string(REGEX REPLACE "^\n[0-9a-f]+ [TDB] " "" name "${line}")
  math(EXPR checked "${checked} + 1")
  string(FIND "${installer_symbols}" " ${name}\n" at)
  if(NOT at EQUAL -1)
    list(APPEND found "${name}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no symbols read from ${PACK}")
endif()
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "the Installer links packing code:\n  ${shown}")
endif()
message(STATUS "none of the ${checked} symbols of the packing layer is in the Installer")
