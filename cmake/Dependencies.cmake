# Libraries from Debian that the program and QVIO call.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

add_library(vc_deps INTERFACE)
target_link_libraries(vc_deps INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

add_library(vc_io_deps INTERFACE)
