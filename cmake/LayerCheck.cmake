# The layer check: fails when a file includes a header of a layer above its
# own (the layers are those of cmake/Layers.cmake), or when a header hides
# another: an include is looked up beside the including file first, so
# Vls/Qv/Window.h would stand in for Qv/Window.h in every file of Vls/.
#
#   cmake -DVC_SOURCE_DIR=<source folder> -P cmake/LayerCheck.cmake
#
# An include is looked up beside the including file first, then from the
# source folder; headers outside the layers (system and generated ones) are
# not checked.
cmake_minimum_required(VERSION 3.25)
if(NOT VC_SOURCE_DIR)
  message(FATAL_ERROR "VC_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(index 0)
set(all_files)
foreach(layer IN LISTS VC_LAYERS)
  vc_layer_files(${VC_SOURCE_DIR} ${layer} files)
  foreach(file IN LISTS files)
    set(layer_of_${file} ${index})
  endforeach()
  list(APPEND all_files ${files})
  math(EXPR index "${index} + 1")
endforeach()

set(violations)
foreach(file IN LISTS all_files)
  set(own ${layer_of_${file}})
  file(STRINGS ${VC_SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    set(target ${header})
    if(dir AND EXISTS ${VC_SOURCE_DIR}/${dir}/${header})
      set(target ${dir}/${header})
    endif()
    if(NOT DEFINED layer_of_${target})
      continue()
    endif()
    set(their ${layer_of_${target}})
    if(their GREATER own)
      list(GET VC_LAYERS ${own} own_name)
      list(GET VC_LAYERS ${their} their_name)
      list(APPEND violations "${file} (${own_name}) includes ${target} (${their_name})")
    endif()
  endforeach()
endforeach()

# A header hides another when a trailing part of its path, from a folder
# on, is the path of another file (Vls/Qv/Window.h and Qv/Window.h).
foreach(file IN LISTS all_files)
  if(NOT file MATCHES "\\.h$")
    continue()
  endif()
  set(rest ${file})
  while(rest MATCHES "^[^/]+/(.+/.+)$")
    set(rest ${CMAKE_MATCH_1})
    if(DEFINED layer_of_${rest})
      string(LENGTH ${file} whole)
      string(LENGTH ${rest} tail)
      math(EXPR folder_length "${whole} - ${tail}")
      string(SUBSTRING ${file} 0 ${folder_length} folder)
      list(APPEND violations "${file} hides ${rest} in the files of ${folder}")
    endif()
  endwhile()
endforeach()

list(LENGTH all_files checked)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes of a higher layer, or hidden headers:\n  ${text}\n"
          "Call upward through a hook table that the higher layer sets at start-up.")
endif()
message(STATUS "Layer check: ${checked} files, no include of a higher layer, no hidden header")
