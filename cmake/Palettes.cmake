# The shipped palettes: data/Palettes/<name>.palette are readable sources
# (one swatch a line), turned by make_palette into the swatch files
# data/Palettes/<name>.rgb32f that the program copies and reads. Like the
# catalog and the pictures they are written into the source tree's data
# folder, the folder a program run from a build tree reads; they are build
# products and ignored by git.

add_executable(vc_make_palette ${CMAKE_SOURCE_DIR}/data/tools/make_palette.cpp)

file(GLOB VC_PALETTE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/Palettes/*.palette)
set(VC_PALETTE_FILES)
foreach(source IN LISTS VC_PALETTE_SOURCES)
  string(REGEX REPLACE "\\.palette$" ".rgb32f" output ${source})
  get_filename_component(name ${source} NAME_WE)
  add_custom_command(
    OUTPUT ${output}
    COMMAND vc_make_palette ${source} ${output}
    DEPENDS vc_make_palette ${source}
    COMMENT "Writing palette ${name}"
    VERBATIM)
  list(APPEND VC_PALETTE_FILES ${output})
endforeach()
add_custom_target(vc_palettes ALL DEPENDS ${VC_PALETTE_FILES})
add_dependencies(vellichrome_core vc_palettes)
