# The method-id check: a method id is written as a number once, in the
# header of the class it belongs to (or, for ids the image core sends, in
# its id headers), and every other file names it. An id literal is a
# hexadecimal number or a decimal one of three or more digits. The check
# reads the layers' sources (.cpp, .c) and headers (.h), the tests and the
# benchmarks (tests/, bench/; the fixtures under tests/data/ are no code).
#
# Everywhere it refuses
#
#   call    a literal as the method or attribute id of an object system
#           call: Qv_DoMethod, Qv_DoMethodA, Qv_DoImageMethod,
#           Qv_DoAsyncMethod, Qv_DoAsyncImageMethod, Qv_DoNotify,
#           Qv_DoMethodForAll, Qv_AddCallBackNotify, ... (their second
#           argument)
#
# In a source file of the layers, where no id is declared, it refuses
#
#   row     a literal id in a method-table row, M(name, 0x...),
#           A(name, 0x..., ...), F(name, ...) or qv::MethodRow(0x..., ...):
#           a table made in a source file over ids a header declares gives
#           each row's name as its id
#   name    an id named like the object system's ids (Qv_...) given a
#           literal value
#   local   a constant given a literal value and then passed as the id of
#           one of the calls above
#
# A header declares ids in rows, in setting rows (QV_..._SETTING(A, setter,
# id, getter, id, ...)) and as Qv_... constants; it refuses
#
#   repeat  a name that a header before it (in path order) already declares
#   local   as in a source file, when the number is one a header declares
#
# A test may declare the ids of its own stand-in classes; it refuses
#
#   repeat  a declaration of a name a header declares
#   retyped a declaration, or a constant passed as an id, whose number is
#           one a header declares
#
# Other literals - colours, masks, flags, key codes, tag values, sizes - are
# none of these and pass.
#
#   cmake -DVC_SOURCE_DIR=<source folder> -P cmake/MethodIdCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT VC_SOURCE_DIR)
  message(FATAL_ERROR "VC_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/SourceScan.cmake)

set(lit "(0[xX][0-9A-Fa-f]+|[1-9][0-9][0-9]+)[uUlL]*")
# A literal is the whole argument or value, never part of an expression
# (a size such as 1024 * 1024).
set(end "[ \t]*([,)}/]|$)")
set(ident "[A-Za-z_][A-Za-z0-9_]*")
set(call "Qv_(Do[A-Za-z]*(Method|Notify)[A-Za-z]*|Add[A-Za-z]*Notify)[ \t]*\\([^,;]*,[ \t]*")
# The declaration forms; each gives the name (if any) and the literal as its
# first two groups after the leading one.
set(row_form "(^|[^A-Za-z0-9_])[AMF]\\([ \t]*(${ident})[ \t]*,[ \t]*${lit}${end}")
set(tablerow_form "(^|[^A-Za-z0-9_])MethodRow\\([ \t]*()${lit}${end}")
set(setting_form "(^|[^A-Za-z0-9_])QV_[A-Z_]*SETTING[A-Z_]*\\([ \t]*A[ \t]*,[ \t]*(${ident})[ \t]*,[ \t]*${lit}${end}")
set(getter_form "(^|[^A-Za-z0-9_])QV_[A-Z_]*SETTING[A-Z_]*\\([ \t]*A[ \t]*,[ \t]*${ident}[ \t]*,[ \t]*${lit}[ \t]*,[ \t]*(${ident})[ \t]*,[ \t]*${lit}${end}")
set(name_form "(^|[^A-Za-z0-9_])(Qv_${ident})[ \t]*=[ \t]*${lit}${end}")
set(local_form "(^|[^A-Za-z0-9_])(${ident})[ \t]*=[ \t]*${lit}${end}")

# vc_declarations(<line> <out>): the ids the line declares, as name=value
# items (value in decimal; name empty for a bare table row).
function(vc_declarations line out)
  set(found)
  if(line MATCHES "^[ \t]*//")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  foreach(form IN ITEMS row_form tablerow_form setting_form name_form)
    if(line MATCHES "${${form}}")
      math(EXPR value "${CMAKE_MATCH_3}")
      list(APPEND found "${CMAKE_MATCH_2}=${value}")
    endif()
  endforeach()
  if(line MATCHES "${getter_form}")
    math(EXPR value "${CMAKE_MATCH_4}")
    list(APPEND found "${CMAKE_MATCH_3}=${value}")
  endif()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The files, by what they may hold.
vc_all_layer_files(${VC_SOURCE_DIR} sources)
set(headers ${sources})
list(FILTER headers INCLUDE REGEX "\\.h$")
list(FILTER sources EXCLUDE REGEX "\\.h$")
file(GLOB_RECURSE tests RELATIVE ${VC_SOURCE_DIR} ${VC_SOURCE_DIR}/tests/*.cpp ${VC_SOURCE_DIR}/tests/*.h
     ${VC_SOURCE_DIR}/bench/*.cpp ${VC_SOURCE_DIR}/bench/*.h)
list(FILTER tests EXCLUDE REGEX "^tests/data/")
list(SORT tests)

# vc_declares(<content> <out>): whether the text holds a declaration form, a
# quick look that decides whether its lines need reading.
function(vc_declares content out)
  foreach(form IN ITEMS row_form tablerow_form setting_form name_form)
    if(content MATCHES "${${form}}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The ids the headers declare: the first place of each name, and each number.
set(violations)
foreach(file IN LISTS headers)
  file(READ ${VC_SOURCE_DIR}/${file} content)
  vc_declares("${content}" declares)
  if(NOT declares)
    continue()
  endif()
  vc_source_lines(${VC_SOURCE_DIR} ${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    vc_declarations("${line}" declared)
    foreach(item IN LISTS declared)
      string(REGEX MATCH "^([^=]*)=(.*)$" _ "${item}")
      set(name "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      set(vc_number_${value} 1)
      if(name STREQUAL "")
        continue()
      endif()
      if(DEFINED vc_name_${name})
        string(STRIP "${line}" text)
        list(APPEND violations "${file}:${number}: repeat of ${vc_name_${name}}: ${text}")
      else()
        set(vc_name_${name} "${file}:${number}")
      endif()
    endforeach()
  endforeach()
endforeach()

# vc_check(<file> <kind>): the file's refused lines appended to violations;
# kind is source, header or test.
function(vc_check file kind)
  file(READ ${VC_SOURCE_DIR}/${file} content)
  set(declares FALSE)
  if(NOT kind STREQUAL "header")
    vc_declares("${content}" declares)
  endif()
  # The constants the file gives a literal value and passes as an id.
  set(locals)
  string(REGEX MATCHALL "[A-Za-z0-9_]+[ \t]*=[ \t]*(0[xX][0-9A-Fa-f]+|[1-9][0-9][0-9]+)" assigned "${content}")
  foreach(item IN LISTS assigned)
    string(REGEX MATCH "^[A-Za-z0-9_]+" name "${item}")
    if(content MATCHES "${call}${name}([^A-Za-z0-9_]|$)")
      list(APPEND locals ${name})
    endif()
  endforeach()
  if(NOT locals AND NOT declares AND NOT content MATCHES "${call}${lit}${end}")
    return()
  endif()
  vc_source_lines(${VC_SOURCE_DIR} ${file} lines)
  set(found)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    set(what)
    if(line MATCHES "${call}${lit}${end}")
      math(EXPR value "${CMAKE_MATCH_3}")
      if(NOT kind STREQUAL "test")
        set(what call)
      elseif(DEFINED vc_number_${value})
        set(what retyped)
      endif()
    endif()
    if(what)
      # A literal call is reported as that alone.
    elseif(kind STREQUAL "source")
      if(line MATCHES "${row_form}" OR line MATCHES "${tablerow_form}")
        set(what row)
      elseif(line MATCHES "${name_form}")
        set(what name)
      endif()
    elseif(kind STREQUAL "test")
      vc_declarations("${line}" declared)
      foreach(item IN LISTS declared)
        string(REGEX MATCH "^([^=]*)=(.*)$" _ "${item}")
        if(NOT CMAKE_MATCH_1 STREQUAL "" AND DEFINED vc_name_${CMAKE_MATCH_1})
          set(what "repeat of ${vc_name_${CMAKE_MATCH_1}}")
        elseif(DEFINED vc_number_${CMAKE_MATCH_2})
          set(what retyped)
        endif()
      endforeach()
    endif()
    # Elsewhere than in a source a constant of a declaration's form declares
    # an id; any other is a second name when its number is declared.
    set(declaration FALSE)
    if(NOT kind STREQUAL "source" AND line MATCHES "${name_form}")
      set(declaration TRUE)
    endif()
    if(NOT what AND locals AND NOT declaration AND line MATCHES "${local_form}")
      set(name "${CMAKE_MATCH_2}")
      math(EXPR value "${CMAKE_MATCH_3}")
      list(FIND locals "${name}" at)
      if(at GREATER -1 AND (kind STREQUAL "source" OR DEFINED vc_number_${value}))
        set(what local)
      endif()
    endif()
    if(what)
      string(STRIP "${line}" text)
      list(APPEND found "${file}:${number}: ${what}: ${text}")
    endif()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

foreach(file IN LISTS sources)
  vc_check(${file} source)
endforeach()
foreach(file IN LISTS headers)
  vc_check(${file} header)
endforeach()
foreach(file IN LISTS tests)
  vc_check(${file} test)
endforeach()

list(LENGTH sources source_count)
list(LENGTH headers header_count)
list(LENGTH tests test_count)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Method-id literals outside the headers that declare ids:\n  ${text}\n"
          "Include the class's header and use the id's name; a layer that may not include it "
          "takes the declaration from a header both layers may include.")
endif()
message(STATUS "Method-id check: ${source_count} sources, ${header_count} headers, ${test_count} tests "
               "and benchmarks, no method-id literal outside the id headers")
