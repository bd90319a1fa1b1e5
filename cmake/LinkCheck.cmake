# The link check: fails when a layer's objects use a symbol that only a
# higher layer defines (the layers are those of cmake/Layers.cmake). The
# layer check (LayerCheck.cmake) reads the includes; this one reads what
# the compiler made of them, so a declaration written by hand, a weak
# reference or an inline function that calls upward is found too.
#
#   cmake -DVC_OBJECT_LISTS=<file> [-DVC_NM=nm] -P cmake/LinkCheck.cmake
#
# <file> names, one a line and from the lowest layer up, "<layer>=<list>",
# where <list> is a file holding that layer's object files, one a line.
# A symbol defined in the layer itself or in one below it is fine (an
# inline function or template is defined in every layer that uses it).
cmake_minimum_required(VERSION 3.25)
if(NOT VC_OBJECT_LISTS)
  message(FATAL_ERROR "VC_OBJECT_LISTS is not set")
endif()
if(NOT VC_NM)
  set(VC_NM nm)
endif()

# The external symbols of a layer's objects: nm -P -g prints, for each
# object, a line "<object>:" and then "<name> <type> [<value> <size>]".
# U, w and v are undefined (w and v weakly); every other type is defined.
# For each undefined name, user_of_<name> names an object that uses it.
function(vc_read_symbols objects defined_out undefined_out)
  execute_process(COMMAND ${VC_NM} -P -g ${objects} OUTPUT_VARIABLE listing RESULT_VARIABLE failed
                  ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "nm could not read the objects: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(defined)
  set(undefined)
  set(object ${objects})  # nm names the object only when it reads several
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([A-Za-z])")
      set(name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2 MATCHES "^[Uwv]$")
        list(APPEND undefined ${name})
        set(user_of_${name} ${object} PARENT_SCOPE)
      else()
        list(APPEND defined ${name})
      endif()
    elseif(line MATCHES "^(.+):$")
      set(object ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES defined)
  list(REMOVE_DUPLICATES undefined)
  set(${defined_out} ${defined} PARENT_SCOPE)
  set(${undefined_out} ${undefined} PARENT_SCOPE)
endfunction()

file(STRINGS ${VC_OBJECT_LISTS} layer_lines)
set(layers)
foreach(line IN LISTS layer_lines)
  if(NOT line MATCHES "^([^=]+)=(.+)$")
    continue()
  endif()
  set(layer ${CMAKE_MATCH_1})
  file(STRINGS ${CMAKE_MATCH_2} objects)
  vc_read_symbols("${objects}" defined undefined)
  set(defined_in_${layer} ${defined})
  set(undefined_in_${layer} ${undefined})
  foreach(name IN LISTS undefined)
    set(user_in_${layer}_of_${name} ${user_of_${name}})
  endforeach()
  list(APPEND layers ${layer})
endforeach()

# Each symbol's lowest defining layer.
set(index 0)
foreach(layer IN LISTS layers)
  foreach(name IN LISTS defined_in_${layer})
    if(NOT DEFINED lowest_${name})
      set(lowest_${name} ${index})
    endif()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

set(violations)
set(index 0)
foreach(layer IN LISTS layers)
  foreach(name IN LISTS undefined_in_${layer})
    if(DEFINED lowest_${name} AND lowest_${name} GREATER index)
      list(GET layers ${lowest_${name}} their)
      get_filename_component(user ${user_in_${layer}_of_${name}} NAME)
      list(APPEND violations "${user} (${layer}) uses ${name} (${their})")
    endif()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Symbols only a higher layer defines:\n  ${text}\n"
          "Call upward through a hook table that the higher layer sets at start-up.")
endif()
list(LENGTH layers count)
message(STATUS "Link check: ${count} layers, no symbol of a higher layer used")
