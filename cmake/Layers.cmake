# The layers of the library, one build target each. A layer sees the headers
# of its own folders and of the layers below it, nothing else: each has a
# tree of its own in the build folder (build/layers/<layer>/xpPicture/...,
# links to the source folders) as its include folder, so that an include
# that runs up a layer finds no file and fails to build.
#
#   runtime     platform/runtime                  the automation semantics
#   os          platform/os, platform/modules     the operating system's services
#   gdi         platform/gdi, platform/gdiplus    pixels, drawing, pictures
#   desktop     platform/desktop                  the desktop core
#   subsystems  platform/framework, tooltips, mci on the desktop core
#   headless    platform/headless                 the headless backend
#   modules     xpPicture/<module>/, Server       the system's own modules
#   qt          platform/qt                       the Qt backend (a library of its own)
#   widgets     widgets                           the Qt widgets (a library of its own)
#
# The code layers are object libraries (ombrix_<layer>) whose objects make up
# the one shared library OmbrixPicture; ombrix_<layer>_headers carries a
# layer's include folders to the layers above. The tool, the tests, the
# benchmarks and the fuzz targets sit on top and see the whole tree.

set(OMBRIX_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# ombrix_layer(<name> DIRS <folders below the source root> BELOW <layers>)
function(ombrix_layer name)
  cmake_parse_arguments(L "" "" "DIRS;BELOW" ${ARGN})
  set(tree ${OMBRIX_LAYER_ROOT}/${name})
  foreach(dir ${L_DIRS})
    get_filename_component(parent ${tree}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${tree}/${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${tree}/${dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(ombrix_${name}_headers INTERFACE)
  target_include_directories(ombrix_${name}_headers INTERFACE ${tree})
  foreach(below ${L_BELOW})
    target_link_libraries(ombrix_${name}_headers INTERFACE ombrix_${below}_headers)
  endforeach()
endfunction()

# The sources of a layer's folders (files, not folders, end in .h).
function(ombrix_layer_objects name)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    if(dir MATCHES "\\.h$")
      continue()
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(ombrix_${name} OBJECT ${sources})
  target_link_libraries(ombrix_${name} PUBLIC ombrix_${name}_headers)
  set_property(TARGET ombrix_${name} PROPERTY OMBRIX_LAYER ${name})
  set_property(GLOBAL APPEND PROPERTY OMBRIX_LAYER_TARGETS ombrix_${name})
endfunction()

set(P xpPicture/platform)
ombrix_layer(runtime DIRS ${P}/runtime)
ombrix_layer(os DIRS ${P}/os ${P}/modules BELOW runtime)
ombrix_layer(gdi DIRS ${P}/gdi ${P}/gdiplus BELOW os)
ombrix_layer(desktop DIRS ${P}/desktop BELOW gdi)
ombrix_layer(subsystems DIRS ${P}/framework ${P}/tooltips ${P}/mci BELOW desktop)
ombrix_layer(headless DIRS ${P}/headless BELOW subsystems)
set(OMBRIX_MODULE_DIRS xpPicture/control xpPicture/errors xpPicture/png xpPicture/bitmap xpPicture/tooltip
    xpPicture/media xpPicture/util xpPicture/about)
ombrix_layer(modules DIRS ${OMBRIX_MODULE_DIRS} xpPicture/Server.h BELOW subsystems)
ombrix_layer(qt DIRS ${P}/qt BELOW subsystems)
ombrix_layer(widgets DIRS xpPicture/widgets BELOW modules qt)

ombrix_layer_objects(runtime DIRS ${P}/runtime)
ombrix_layer_objects(os DIRS ${P}/os)
ombrix_layer_objects(gdi DIRS ${P}/gdi ${P}/gdiplus)
ombrix_layer_objects(desktop DIRS ${P}/desktop)
ombrix_layer_objects(subsystems DIRS ${P}/framework ${P}/tooltips ${P}/mci)
ombrix_layer_objects(headless DIRS ${P}/headless)
ombrix_layer_objects(modules DIRS ${OMBRIX_MODULE_DIRS})
target_sources(ombrix_modules PRIVATE ${CMAKE_SOURCE_DIR}/xpPicture/Server.cpp)
get_property(OMBRIX_LAYER_TARGETS GLOBAL PROPERTY OMBRIX_LAYER_TARGETS)

# A target of a layer above the library (the Qt backend, the widgets): its
# own layer's include folders instead of the whole tree that OmbrixPicture
# gives the programs on top.
function(ombrix_in_layer target layer)
  set_property(TARGET ${target} PROPERTY OMBRIX_LAYER ${layer})
  target_link_libraries(${target} PRIVATE ombrix_${layer}_headers)
endfunction()

# Every source below xpPicture/ belongs to a layer (or to the Qt backend, the
# widgets or a loadable module): a file put where no layer looks would
# otherwise not be built at all.
file(GLOB_RECURSE OMBRIX_ALL_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/xpPicture/*.cpp)
set(OMBRIX_LAYERED_SOURCES)
foreach(target ${OMBRIX_LAYER_TARGETS})
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${source})
    list(APPEND OMBRIX_LAYERED_SOURCES ${source})
  endforeach()
endforeach()
foreach(source ${OMBRIX_ALL_SOURCES})
  if(source MATCHES "^xpPicture/(platform/qt|platform/modules|widgets)/")
    continue()
  endif()
  if(NOT source IN_LIST OMBRIX_LAYERED_SOURCES)
    message(FATAL_ERROR "${source} lies in no layer's folder: put it into the folder of its layer "
                        "(README, \"Layout\"; cmake/Layers.cmake)")
  endif()
endforeach()
