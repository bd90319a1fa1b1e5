# Libraries from Debian that the program and QVIO call.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(VC_GUI REQUIRED IMPORTED_TARGET x11 xext xi xtst freetype2 fontconfig lcms2)
pkg_check_modules(VC_NET REQUIRED IMPORTED_TARGET nettle hogweed)
# libcurl is loaded on the first download (host/dos/curlcalls.h), not
# linked: the program needs only its headers here and its library at run
# time.
pkg_check_modules(VC_CURL REQUIRED libcurl)
# Printing through CUPS (Debian's libcups2-dev has no pkg-config file),
# loaded on the first look for printers (Vls/Qv/cupscalls.h), not linked:
# only its headers here and its library at run time.
find_path(VC_CUPS_INCLUDE cups/cups.h REQUIRED)
add_library(vc_cups INTERFACE)
target_include_directories(vc_cups SYSTEM INTERFACE ${VC_CUPS_INCLUDE})
pkg_check_modules(VC_IO REQUIRED IMPORTED_TARGET libtiff-4 libpng libjpeg zlib libexif)
# The camera plug-in's raw-file development.
pkg_check_modules(VC_RAW REQUIRED IMPORTED_TARGET libraw_r)

# The program's core: threads, module loading, X11 and fonts, colour
# management and the file cipher (HTTP download loads libcurl itself).
add_library(vc_deps INTERFACE)
target_link_libraries(vc_deps INTERFACE Threads::Threads ${CMAKE_DL_LIBS}
                      PkgConfig::VC_GUI PkgConfig::VC_NET vc_cups)

# The image I/O library's codecs.
add_library(vc_io_deps INTERFACE)
target_link_libraries(vc_io_deps INTERFACE PkgConfig::VC_IO)
