# The layers hold. Includes: a tiny file that includes a header of a layer
# above its own must fail to build, for want of that very header; one that
# includes headers of its own layer and the one below must build. Calls:
# each layer links with the layers below it alone (at the end). Each case is
# a target left out of the build that a test builds (cmake/LayerPlant.cmake).

# layer | header it includes | whether it builds
set(OMBRIX_LAYER_PLANTS
  "runtime|xpPicture/platform/runtime/Variant.h|builds"
  "runtime|xpPicture/platform/os/Registry.h|fails"
  "os|xpPicture/platform/runtime/Variant.h|builds"
  "os|xpPicture/platform/gdi/Surface.h|fails"
  "gdi|xpPicture/platform/os/Files.h|builds"
  "gdi|xpPicture/platform/desktop/Window.h|fails"
  "desktop|xpPicture/platform/gdi/Picture.h|builds"
  "desktop|xpPicture/platform/tooltips/CommCtrl.h|fails"
  "desktop|xpPicture/platform/headless/HeadlessDesktop.h|fails"
  "subsystems|xpPicture/platform/desktop/DesktopCore.h|builds"
  "subsystems|xpPicture/platform/headless/Tooltips.h|fails"
  "subsystems|xpPicture/errors/Error.h|fails"
  "headless|xpPicture/platform/tooltips/TooltipClass.h|builds"
  "headless|xpPicture/control/xpPicture.h|fails"
  "modules|xpPicture/platform/framework/Framework.h|builds"
  "modules|xpPicture/platform/headless/HeadlessDesktop.h|fails"
  "modules|xpPicture/platform/qt/QtDesktop.h|fails"
  "modules|xpPicture/widgets/PictureWidget.h|fails")
if(OMBRIX_QT)
  list(APPEND OMBRIX_LAYER_PLANTS
    "qt|xpPicture/platform/qt/QtDesktop.h|builds"
    "qt|xpPicture/control/xpPicture.h|fails"
    "qt|xpPicture/platform/headless/HeadlessDesktop.h|fails"
    "widgets|xpPicture/control/xpPicture.h|builds"
    "widgets|xpPicture/platform/headless/HeadlessDesktop.h|fails")
endif()

set(plant_dir ${CMAKE_BINARY_DIR}/layer-plants)
foreach(plant ${OMBRIX_LAYER_PLANTS})
  string(REPLACE "|" ";" fields "${plant}")
  list(GET fields 0 layer)
  list(GET fields 1 header)
  list(GET fields 2 expect)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
  file(CONFIGURE OUTPUT ${plant_dir}/${id}.cpp CONTENT "#include \"${header}\"\n")
  add_library(plant_${id} OBJECT EXCLUDE_FROM_ALL ${plant_dir}/${id}.cpp)
  target_link_libraries(plant_${id} PRIVATE ombrix_${layer}_headers)
  set_property(TARGET plant_${id} PROPERTY OMBRIX_LAYER ${layer})
  if(layer STREQUAL "qt" OR layer STREQUAL "widgets")
    target_link_libraries(plant_${id} PRIVATE Qt6::Widgets)
  endif()
  add_test(NAME "Layers.${layer}.${expect}.${header}"
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=plant_${id} -DHEADER=${header}
            -DEXPECT=${expect} -P ${CMAKE_SOURCE_DIR}/cmake/LayerPlant.cmake)
  # one build of the tree at a time
  set_tests_properties("Layers.${layer}.${expect}.${header}" PROPERTIES RESOURCE_LOCK ombrix_build_tree)
endforeach()

# Calls: each layer of the library linked with the layers below it alone,
# no symbol left undefined; a call into a layer above finds nothing to link.
# layer | the layers below it
set(OMBRIX_LAYER_LINKS
  "runtime|"
  "os|runtime"
  "gdi|runtime,os"
  "desktop|runtime,os,gdi"
  "subsystems|runtime,os,gdi,desktop"
  "headless|runtime,os,gdi,desktop,subsystems"
  "modules|runtime,os,gdi,desktop,subsystems")
foreach(link ${OMBRIX_LAYER_LINKS})
  string(REGEX REPLACE "\\|.*" "" layer "${link}")
  string(REGEX REPLACE "^[^|]*\\|" "" below "${link}")
  string(REPLACE "," ";" below "${below}")
  add_library(layerlink_${layer} SHARED EXCLUDE_FROM_ALL)
  set_target_properties(layerlink_${layer} PROPERTIES LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-plants)
  target_link_libraries(layerlink_${layer} PRIVATE ombrix_${layer})
  foreach(b ${below})
    target_link_libraries(layerlink_${layer} PRIVATE ombrix_${b})
  endforeach()
  target_link_libraries(layerlink_${layer} PRIVATE ${GIF_LIBRARY} PkgConfig::LIBPNG ${CMAKE_DL_LIBS} Threads::Threads)
  target_link_options(layerlink_${layer} PRIVATE -Wl,--no-undefined)
  add_test(NAME "Layers.${layer}.links"
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=layerlink_${layer} -DEXPECT=builds
            -P ${CMAKE_SOURCE_DIR}/cmake/LayerPlant.cmake)
  set_tests_properties("Layers.${layer}.links" PROPERTIES RESOURCE_LOCK ombrix_build_tree)
endforeach()
