# The toolkit's pictures: data/pictures/<name>.pic are readable sources,
# turned by make_pictures into the IFF ILBM files data/Images/<name> that
# the program reads (the picture format is shared with the reader through
# Qv/ILBMCodec.cpp, Qv/IFFChunks.cpp). As with the catalog, the files are written into the
# source tree's data folder, the folder a program run from a build tree
# reads; they are build products and ignored by git.

add_executable(vc_make_pictures
  ${CMAKE_SOURCE_DIR}/data/tools/make_pictures.cpp
  ${CMAKE_SOURCE_DIR}/Qv/ILBMCodec.cpp ${CMAKE_SOURCE_DIR}/Qv/IFFChunks.cpp)
target_include_directories(vc_make_pictures PRIVATE ${CMAKE_SOURCE_DIR})

file(GLOB_RECURSE VC_PICTURE_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data/pictures
     ${CMAKE_SOURCE_DIR}/data/pictures/*.pic)
set(VC_PICTURE_FILES)
foreach(source IN LISTS VC_PICTURE_SOURCES)
  string(REGEX REPLACE "\\.pic$" "" name ${source})
  set(output ${CMAKE_SOURCE_DIR}/data/Images/${name})
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND vc_make_pictures ${CMAKE_SOURCE_DIR}/data/pictures/${source} ${output}
    DEPENDS vc_make_pictures ${CMAKE_SOURCE_DIR}/data/pictures/${source}
    COMMENT "Writing picture ${name}"
    VERBATIM)
  list(APPEND VC_PICTURE_FILES ${output})
endforeach()
add_custom_target(vc_pictures ALL DEPENDS ${VC_PICTURE_FILES})
add_dependencies(vellichrome_core vc_pictures)
