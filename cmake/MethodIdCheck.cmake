# The method-id check: a method id is written as a number once, in the
# header of the class it belongs to (or, for ids the image core sends, in
# its id headers), and every other file names it. The check refuses a
# method-id literal in a source file (.cpp, .c) of the layers:
#
#   call    a hexadecimal literal as the method or attribute id of an object
#           system call: Qv_DoMethod, Qv_DoMethodA, Qv_DoImageMethod,
#           Qv_DoAsyncMethod, Qv_DoAsyncImageMethod, Qv_DoNotify,
#           Qv_DoMethodForAll, Qv_AddCallBackNotify, ... (their second
#           argument)
#   row     a hexadecimal id in a method-table row, M(name, 0x...),
#           A(name, 0x..., ...) or qv::MethodRow(0x..., ...): a table made in
#           a source file over ids a header declares gives each row's name as
#           its id
#   name    an id named like the object system's ids (Qv_...) given a
#           hexadecimal value in a source file
#   local   a constant given a hexadecimal value in a source file and then
#           passed as the id of one of the calls above
#
# Other hexadecimal literals - colours, masks, flags, key codes, tag values -
# are none of these and pass.
#
#   cmake -DVC_SOURCE_DIR=<source folder> -P cmake/MethodIdCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT VC_SOURCE_DIR)
  message(FATAL_ERROR "VC_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(hex "0[xX][0-9A-Fa-f]+")
set(ident "[A-Za-z_][A-Za-z0-9_]*")
set(call "Qv_(Do[A-Za-z]*(Method|Notify)[A-Za-z]*|AddCallBackNotify)[ \t]*\\([^,;]*,[ \t]*")

set(violations)
set(checked 0)
foreach(layer IN LISTS VC_LAYERS)
  vc_layer_files(${VC_SOURCE_DIR} ${layer} files SOURCES)
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    # One list item per line: the characters a CMake list gives meaning to
    # (separators, brackets, line-continuing backslashes) become others.
    file(READ ${VC_SOURCE_DIR}/${file} content)
    string(REPLACE "\\" "/" content "${content}")
    string(REPLACE ";" "," content "${content}")
    string(REPLACE "[" "(" content "${content}")
    string(REPLACE "]" ")" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    # The constants this file gives a hexadecimal value.
    set(locals)
    foreach(line IN LISTS lines)
      if(line MATCHES "(^|[^A-Za-z0-9_])(${ident})[ \t]*=[ \t]*${hex}")
        list(APPEND locals ${CMAKE_MATCH_2})
      endif()
    endforeach()
    set(found)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*//")
        continue()
      endif()
      set(kind)
      if(line MATCHES "${call}${hex}")
        set(kind call)
      elseif(line MATCHES "(^|[^A-Za-z0-9_])[AMF]\\([ \t]*${ident}[ \t]*,[ \t]*${hex}"
             OR line MATCHES "MethodRow\\([ \t]*${hex}")
        set(kind row)
      elseif(line MATCHES "(^|[^A-Za-z0-9_])Qv_${ident}[ \t]*=[ \t]*${hex}")
        set(kind name)
      elseif(line MATCHES "${call}(${ident})")
        list(FIND locals "${CMAKE_MATCH_3}" at)
        if(at GREATER -1)
          set(kind local)
        endif()
      endif()
      if(kind)
        string(STRIP "${line}" text)
        list(APPEND found "${file}:${number}: ${kind}: ${text}")
      endif()
    endforeach()
    if(found)
      list(APPEND violations ${found})
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Method-id literals outside the headers that declare ids:\n  ${text}\n"
          "Include the class's header and use the id's name; a layer that may not include it "
          "takes the declaration from a header both layers may include.")
endif()
message(STATUS "Method-id check: ${checked} source files, no method-id literal outside the id headers")
