# The program's layers from the bottom up. A layer may use itself and the
# layers before it in this list, never one after it: a call upward goes
# through a hook table that the upper layer sets at start-up.
#
# This file is read both by the build (one target per layer) and by the
# layer check (cmake/LayerCheck.cmake, run as the CTest test
# "layers.includes"), so the two can never disagree.
#
# Each layer is a set of folders (every file below them, recursively) and
# file patterns (relative to the source folder, no recursion). A pattern
# wins over a folder: the object system's Qv files are named by patterns,
# every other Qv file is the toolkit's.
#
#   platform      windowing backends (X11, headless), clipboard transport
#   host          tasks, signals, ports, lists, rast ports, windows, files
#   objects       the object system: handles, classes, notifications,
#                 attributes, memory, the registry, the catalog, and the
#                 non-visual classes App, Root, LinkedList, Thread
#   toolkit       the widget classes and their drawing, the object-tree
#                 builder and stored-object text (both know the widgets)
#   imagelib      the image record, compositing, conversion, display lines
#   imageclasses  the Image class and its kin (Vls/*.cpp)
#   io            the image I/O library (libqvio.so, its own target)
#   features      modes, brush media, actions and tools
#   shell         start-up, main window, panels, dialogs, the class list,
#                 and opening and saving image files (Vls/Files: it calls
#                 the I/O library and the save options panel)
#   plugins       the camera plug-in (CanonQVIO.so, its own target)

set(VC_LAYERS platform host objects toolkit imagelib imageclasses io features shell plugins)

set(VC_LAYER_platform_DIRS platform)
set(VC_LAYER_host_DIRS host)
# New object-system files need a pattern here; every other new Qv file is a
# toolkit file without any edit.
set(VC_LAYER_objects_FILES
    Qv/main.h Qv/main_*.cpp Qv/main_*.h Qv/Root.* Qv/App.* Qv/Thread.* Qv/LinkedList.*
    Qv/Semaphore.* Qv/memory.* Qv/DynamicMemory.* Qv/Catalog*.* Qv/classes.*)
set(VC_LAYER_toolkit_DIRS Qv)
set(VC_LAYER_imagelib_DIRS Vls/lib)
set(VC_LAYER_imageclasses_FILES Vls/*.cpp Vls/*.h)
set(VC_LAYER_io_DIRS qvio)
set(VC_LAYER_features_DIRS modes media Vls/Actions Vls/Tools)
set(VC_LAYER_shell_DIRS shell Vls/PlugIns Vls/Qv Vls/Files)
set(VC_LAYER_plugins_DIRS canon)

# A build re-runs the globs when files come or go; the check script reads
# the tree as it is.
if(CMAKE_SCRIPT_MODE_FILE)
  set(_vc_glob_watch)
else()
  set(_vc_glob_watch CONFIGURE_DEPENDS)
endif()

# vc_layer_files(<root> <layer> <out> [SOURCES]): the files of one layer
# below <root>, as paths relative to it; with SOURCES only .cpp and .c files,
# else headers too. A file named by a pattern belongs to that pattern's
# layer, never to a layer that holds its folder.
function(vc_layer_files root layer out)
  set(regex "\\.(cpp|c|h)$")
  if(ARGN STREQUAL "SOURCES")
    set(regex "\\.(cpp|c)$")
  endif()
  set(found)
  foreach(dir IN LISTS VC_LAYER_${layer}_DIRS)
    file(GLOB_RECURSE matches ${_vc_glob_watch} RELATIVE ${root} ${root}/${dir}/*)
    list(APPEND found ${matches})
  endforeach()
  if(found)
    foreach(other IN LISTS VC_LAYERS)
      foreach(pattern IN LISTS VC_LAYER_${other}_FILES)
        string(REPLACE "." "\\." claim "${pattern}")
        string(REPLACE "*" "[^/]*" claim "${claim}")
        list(FILTER found EXCLUDE REGEX "^${claim}$")
      endforeach()
    endforeach()
  endif()
  foreach(pattern IN LISTS VC_LAYER_${layer}_FILES)
    file(GLOB matches ${_vc_glob_watch} RELATIVE ${root} ${root}/${pattern})
    list(APPEND found ${matches})
  endforeach()
  list(FILTER found INCLUDE REGEX "${regex}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
