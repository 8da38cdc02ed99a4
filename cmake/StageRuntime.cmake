# Gathers the shared libraries an installer bundle must carry, once per build of the
# tool, so that mkinstaller only copies them. Run in script mode:
#
#   cmake -DINSTALLER=... -DMODULE=... -DPLATFORM_PLUGIN=... -DEXTRA_PLUGINS=...
#         -DBASELINE=... -DSTRIP=... -DOUTPUT=...
#         [-DICU_KEEP=... -DOBJCOPY=... -DICUPKG=... -DGENCCODE=... -DCC=...]
#         -P StageRuntime.cmake
#
# EXTRA_PLUGINS: more plugins to carry, "|"-separated, as paths below the plugin folder
# that PLATFORM_PLUGIN's platforms/ folder stands in (wayland-shell-integration/x.so).
#
# The closure is taken from the ELF dependencies the loader would follow on this
# machine and stops at every library of the baseline (BASELINE, resources/baseline.txt):
# a baseline library brings its own dependencies on the target. ICU's data library, with
# ICU_KEEP, is rebuilt with only the data that list names (TrimIcuData.cmake). What it
# lays out, each copy stripped of debug information:
#   OUTPUT/all/Frameworks/      what the Installer itself needs beyond the baseline
#   OUTPUT/windows/Frameworks/  what the window module and its platform plugin need in
#                               addition (MODULE empty: nothing)
#   OUTPUT/windows/PlugIns/platforms/<plugin>
#   OUTPUT/windows/PlugIns/<each of EXTRA_PLUGINS>
cmake_minimum_required(VERSION 3.25)

foreach(var INSTALLER BASELINE STRIP OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageRuntime: ${var} is not given")
  endif()
endforeach()

# The sonames of the baseline, as whole-name patterns, by way.
file(STRINGS ${BASELINE} _lines REGEX "^(all|windows) ")
set(_all_names)
set(_windows_names)
foreach(line IN LISTS _lines)
  string(REPLACE " " ";" _fields "${line}")
  list(POP_FRONT _fields _way _package)
  foreach(soname IN LISTS _fields)
    string(REPLACE "." "\\." _pattern "${soname}")
    string(REPLACE "+" "\\+" _pattern "${_pattern}")
    list(APPEND _${_way}_names "^${_pattern}$")
  endforeach()
endforeach()
if(NOT _all_names)
  message(FATAL_ERROR "StageRuntime: ${BASELINE} lists no baseline library")
endif()

file(REMOVE_RECURSE ${OUTPUT})

# Copies the file a dependency resolved to, under the name it was found by (its soname,
# not the versioned file the name links to), and strips it.
function(carry source folder)
  get_filename_component(_name ${source} NAME)
  # ICU's data is carried as far as the windows use it (resources/icu-data.txt).
  if(_name MATCHES "^libicudata\\.so\\." AND ICU_KEEP)
    file(MAKE_DIRECTORY ${folder})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${folder}/${_name} -DKEEP=${ICU_KEEP}
              -DOBJCOPY=${OBJCOPY} -DICUPKG=${ICUPKG} -DGENCCODE=${GENCCODE} -DCC=${CC}
              -DSTRIP=${STRIP} -P ${CMAKE_CURRENT_LIST_DIR}/TrimIcuData.cmake
      RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "StageRuntime: could not trim ${_name}")
    endif()
    file(CHMOD ${folder}/${_name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    return()
  endif()
  file(REAL_PATH ${source} _real)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${_real} ${folder}/${_name})
  file(CHMOD ${folder}/${_name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${STRIP} --strip-debug ${folder}/${_name} RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "StageRuntime: could not strip ${folder}/${_name}")
  endif()
endfunction()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${INSTALLER}
  PRE_EXCLUDE_REGEXES ${_all_names}
  RESOLVED_DEPENDENCIES_VAR _core
  UNRESOLVED_DEPENDENCIES_VAR _core_missing)
if(_core_missing)
  message(FATAL_ERROR "StageRuntime: the Installer needs libraries not found here: ${_core_missing}")
endif()
set(_carried_names)
foreach(library IN LISTS _core)
  carry(${library} ${OUTPUT}/all/Frameworks)
  get_filename_component(_name ${library} NAME)
  string(REPLACE "." "\\." _pattern "${_name}")
  list(APPEND _carried_names "^${_pattern}$")
endforeach()

if(MODULE)
  if(NOT EXISTS "${PLATFORM_PLUGIN}")
    message(FATAL_ERROR "StageRuntime: no platform plugin at '${PLATFORM_PLUGIN}'")
  endif()
  get_filename_component(_plugin_root ${PLATFORM_PLUGIN} DIRECTORY)
  get_filename_component(_plugin_root ${_plugin_root} DIRECTORY)
  string(REPLACE "|" ";" _extra "${EXTRA_PLUGINS}")
  set(_extra_files)
  foreach(plugin IN LISTS _extra)
    if(NOT EXISTS "${_plugin_root}/${plugin}")
      message(FATAL_ERROR "StageRuntime: no plugin at '${_plugin_root}/${plugin}'"
                          " (scripts/setup installs the packages that have it)")
    endif()
    list(APPEND _extra_files ${_plugin_root}/${plugin})
  endforeach()
  file(GET_RUNTIME_DEPENDENCIES
    LIBRARIES ${MODULE}
    MODULES ${PLATFORM_PLUGIN} ${_extra_files}
    PRE_EXCLUDE_REGEXES ${_all_names} ${_windows_names} ${_carried_names}
    RESOLVED_DEPENDENCIES_VAR _windows
    UNRESOLVED_DEPENDENCIES_VAR _windows_missing)
  if(_windows_missing)
    message(FATAL_ERROR
      "StageRuntime: the window module needs libraries not found here: ${_windows_missing}")
  endif()
  foreach(library IN LISTS _windows)
    carry(${library} ${OUTPUT}/windows/Frameworks)
  endforeach()
  carry(${PLATFORM_PLUGIN} ${OUTPUT}/windows/PlugIns/platforms)
  foreach(plugin IN LISTS _extra)
    get_filename_component(_category ${plugin} DIRECTORY)
    carry(${_plugin_root}/${plugin} ${OUTPUT}/windows/PlugIns/${_category})
  endforeach()
endif()
file(TOUCH ${OUTPUT}/.staged)
