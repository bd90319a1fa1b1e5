# The language catalog: data/Lingua/Vellichrome.txt is the readable source
# of the interface texts; make_catalog turns it into the scrambled
# data/Lingua/Vellichrome.etf that the program reads.
#
# The file is written into the source tree's data folder because that is
# the folder a program run from a build tree reads its data from (the data
# folder is found from the executable, never from the build tree). It is a
# build product and ignored by git. The writer shares the file layout with
# the reader through Qv/CatalogFormat.cpp, compiled into both.
#
# make_catalog also writes the header that names the entries in code,
# Qv/CatalogTexts.h, beside the catalog's reader and likewise ignored by
# git: every layer includes it as one of the object system's headers and
# waits for it, and it is written again whenever the source changes (but
# touched only when the names or texts did, so that an edited comment
# rebuilds nothing).

add_executable(vc_make_catalog
  ${CMAKE_SOURCE_DIR}/data/tools/make_catalog.cpp
  ${CMAKE_SOURCE_DIR}/Qv/CatalogFormat.cpp)
target_include_directories(vc_make_catalog PRIVATE ${CMAKE_SOURCE_DIR})

set(VC_CATALOG_SOURCE ${CMAKE_SOURCE_DIR}/data/Lingua/Vellichrome.txt)
set(VC_CATALOG_FILE ${CMAKE_SOURCE_DIR}/data/Lingua/Vellichrome.etf)

add_custom_command(
  OUTPUT ${VC_CATALOG_FILE}
  COMMAND vc_make_catalog ${VC_CATALOG_SOURCE} ${VC_CATALOG_FILE}
  DEPENDS vc_make_catalog ${VC_CATALOG_SOURCE}
  COMMENT "Writing the language catalog"
  VERBATIM)
add_custom_target(vc_catalog ALL DEPENDS ${VC_CATALOG_FILE})

set(VC_CATALOG_TEXTS ${CMAKE_SOURCE_DIR}/Qv/CatalogTexts.h)
add_custom_command(
  OUTPUT ${VC_CATALOG_TEXTS}
  COMMAND vc_make_catalog --names ${VC_CATALOG_SOURCE} ${VC_CATALOG_TEXTS}
  DEPENDS vc_make_catalog ${VC_CATALOG_SOURCE}
  COMMENT "Naming the language catalog's entries"
  VERBATIM)
add_custom_target(vc_catalog_texts DEPENDS ${VC_CATALOG_TEXTS})
# Every target whose code is built over the layers links vc_layer_base and
# so waits for the header.
add_dependencies(vc_layer_base vc_catalog_texts)

# Whatever uses the program's code (the program, its tests) finds the
# catalog in place.
add_dependencies(vellichrome_core vc_catalog)
