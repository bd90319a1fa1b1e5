# What the source checks (MethodIdCheck.cmake, CatalogTextCheck.cmake)
# share: the layers' files and the reading of a file as a list of lines.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# vc_all_layer_files(<root> <out>): every layer's sources and headers below
# <root>, as paths relative to it, sorted.
function(vc_all_layer_files root out)
  set(all)
  foreach(layer IN LISTS VC_LAYERS)
    vc_layer_files(${root} ${layer} files)
    list(APPEND all ${files})
  endforeach()
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# vc_source_lines(<root> <file> <out>): the file's lines as a list, one
# item a line. The characters a CMake list gives meaning to become others:
# a separator a comma, a line-continuing backslash a slash (it would join
# the next line to its own), brackets < and > (so that they stay apart from
# a call's parentheses).
function(vc_source_lines root file out)
  file(READ ${root}/${file} content)
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "<" content "${content}")
  string(REPLACE "]" ">" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
