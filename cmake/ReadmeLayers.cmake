# The README check: the top README's table of folders gives every folder of
# cmake/Layers.cmake with its layer, and every layer at least one row.
#
#   cmake -DVC_SOURCE_DIR=<source folder> -P cmake/ReadmeLayers.cmake
#
# A row is "| `<folder>/` ... | <layer> | ... |"; folders that a layer
# claims by file patterns (objects, imageclasses) are rows of their layer.
cmake_minimum_required(VERSION 3.25)
if(NOT VC_SOURCE_DIR)
  message(FATAL_ERROR "VC_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

file(STRINGS ${VC_SOURCE_DIR}/README.md rows REGEX "^\\| `[^`]+/`")
set(problems)
foreach(layer IN LISTS VC_LAYERS)
  set(listed_for_layer FALSE)
  foreach(row IN LISTS rows)
    if(row MATCHES "^\\| `([^`]+)/`[^|]*\\| ([a-z-]+) \\|")
      set(row_folder ${CMAKE_MATCH_1})
      set(row_layer ${CMAKE_MATCH_2})
      if(row_layer STREQUAL layer)
        set(listed_for_layer TRUE)
        set(row_of_${layer}_${row_folder} TRUE)
      endif()
    endif()
  endforeach()
  if(NOT listed_for_layer)
    list(APPEND problems "layer ${layer} has no row")
  endif()
  foreach(dir IN LISTS VC_LAYER_${layer}_DIRS)
    if(NOT row_of_${layer}_${dir})
      list(APPEND problems "folder ${dir}/ is not listed as layer ${layer}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "README.md's table of folders disagrees with cmake/Layers.cmake:\n  ${text}")
endif()
message(STATUS "README table: every layer and folder of cmake/Layers.cmake is listed")
