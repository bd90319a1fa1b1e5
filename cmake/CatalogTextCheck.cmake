# The catalog-text check: an interface text is named once, in the catalog
# source (data/Lingua/Vellichrome.txt), and the code names it through the
# generated Qv/CatalogTexts.h (kTextAmount), whose lookup falls back on
# the catalog's own English text. The check reads the layers' sources and
# headers and refuses
#
#   number  a lookup whose entry is written as a number
#           (Qv_GetCatalogString(412, ...), Qv_GetCatalogString(84 + c, ...)):
#           the number says nothing and drifts from the text it stands for
#   default a lookup given a text of its own to show without a catalog
#           (Qv_GetCatalogString(entry, "White Point")): a second copy of the
#           catalog's text that the program never shows and the tests do
#
# A lookup by a number held in a variable (a table walked by number, the
# name a caller passes on) passes. Qv/Catalog.h and Qv/Catalog.cpp, which
# declare and define the lookup, are not read.
#
#   cmake -DVC_SOURCE_DIR=<source folder> -P cmake/CatalogTextCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT VC_SOURCE_DIR)
  message(FATAL_ERROR "VC_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/SourceScan.cmake)

set(lookup "Qv_GetCatalogString[ \t]*\\([ \t]*")
set(number_form "${lookup}[0-9]")
set(default_form "${lookup}[^,()]*(\\([^()]*\\)[^,()]*)*,")

vc_all_layer_files(${VC_SOURCE_DIR} files)
# The lookup's own declaration and definition.
list(REMOVE_ITEM files Qv/Catalog.h Qv/Catalog.cpp)

set(violations)
foreach(file IN LISTS files)
  file(READ ${VC_SOURCE_DIR}/${file} content)
  if(NOT content MATCHES "Qv_GetCatalogString")
    continue()
  endif()
  # A call broken after its parenthesis is read with the line that follows.
  vc_source_lines(${VC_SOURCE_DIR} ${file} lines)
  list(LENGTH lines count)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "Qv_GetCatalogString" OR line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "\\([ \t]*$" AND number LESS count)
      list(GET lines ${number} next)
      string(APPEND line " ${next}")
    endif()
    set(what)
    if(line MATCHES "${number_form}")
      set(what number)
    elseif(line MATCHES "${default_form}")
      set(what default)
    endif()
    if(what)
      string(STRIP "${line}" text)
      list(APPEND violations "${file}:${number}: ${what}: ${text}")
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Catalog lookups that write the entry as a number or carry their own text:\n  ${text}\n"
          "Name the entry from Qv/CatalogTexts.h (kTextAmount); a text the catalog lacks gets an entry in "
          "data/Lingua/Vellichrome.txt.")
endif()
message(STATUS "Catalog-text check: ${file_count} files, every lookup names its entry")
