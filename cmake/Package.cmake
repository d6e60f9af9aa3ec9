# SPDX-License-Identifier: MIT
# Debian packages of the install components (cmake/Install.cmake), built by
# CPack: `cpack --config CPackConfig.cmake` in a build tree, or
# `bash scripts/run.sh package` (into dist/, installed below /usr).
# Dependencies on other packages come from the binaries (dpkg-shlibdeps);
# the packages' dependencies on each other from the component graph.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrixpicture)
set(CPACK_PACKAGE_VENDOR "OmbrixPicture developers")
# A name and an address, as Debian's Maintainer field needs; a release sets its own.
set(OMBRIX_PACKAGE_MAINTAINER "OmbrixPicture developers <developers@ombrixpicture.example.org>" CACHE STRING
  "Maintainer field of the Debian packages (name <address>)")
set(CPACK_PACKAGE_CONTACT "${OMBRIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The project's own libraries, which dpkg-shlibdeps finds here, not in a package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(OMBRIX_PACKAGE_COMPONENTS runtime dev tool)
if(OMBRIX_QT)
  list(APPEND OMBRIX_PACKAGE_COMPONENTS qt)
endif()
set(CPACK_COMPONENTS_ALL ${OMBRIX_PACKAGE_COMPONENTS})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libombrixpicture${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "picture control in the look of the XP desktop - library
OmbrixPicture is a C++20 library with the picture control xpPicture: four
state pictures, a see-through key colour, stretching, tooltips, its own PNG
decoder and inflate, GIF and AVI playback and a headless desktop.

This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libombrixpicture-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "picture control in the look of the XP desktop - development files
The headers, the CMake package (find_package(OmbrixPicture)) and the
pkg-config file of libOmbrixPicture.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ombrix)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "command-line tool of the OmbrixPicture library
ombrix decodes PNG files with the library's own decoder, runs scripts that
drive the picture control on the headless desktop, shows saved forms in
real windows and edits the library's settings store.")

if(OMBRIX_QT)
  set(CPACK_DEBIAN_QT_PACKAGE_NAME libombrixpicture-qt${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_QT_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_QT_DEPENDS runtime)
  set(CPACK_COMPONENT_QT_DESCRIPTION "Qt 6 widgets and desktop of the OmbrixPicture library
The Qt widgets PictureWidget (one picture control in any Qt layout) and
FormWidget (a saved form), the Qt Designer plugin that places the control
on a form, and the Qt 6 backend of the library's desktop, which shows its
forms in real windows (ombrix show).")
  # -dev holds the widgets' headers, link, CMake targets and .pc file too:
  # they need the widgets' library, and Qt's headers once a program uses them.
  set(CPACK_COMPONENT_DEV_DEPENDS runtime qt)
  set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "qt6-base-dev")
  # `ombrix show` and `script --show` need the Qt desktop; the rest does not.
  set(CPACK_DEBIAN_TOOL_PACKAGE_SUGGESTS ${CPACK_DEBIAN_QT_PACKAGE_NAME})
endif()

# The licences and the changelog, as Debian keeps them in each package:
# /usr/share/doc/PACKAGE/copyright in Debian's machine-readable format
# (cmake/copyright) and changelog.gz (cmake/changelog.Debian; -n: the same
# bytes each build).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cmake/changelog.Debian > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/changelog.Debian VERBATIM)
add_custom_target(ombrix_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(component ${OMBRIX_PACKAGE_COMPONENTS})
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/copyright ${CMAKE_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The packages with libraries in the loader's folders: a triggers file that
# updates its cache, and lintian's overrides with the reasons for what it
# would warn of (cmake/debian/).
set(OMBRIX_LIBRARY_COMPONENTS runtime)
if(OMBRIX_QT)
  list(APPEND OMBRIX_LIBRARY_COMPONENTS qt)
endif()
foreach(component ${OMBRIX_LIBRARY_COMPONENTS})
  string(TOUPPER ${component} upper)
  set(PACKAGE ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(MAJOR ${PROJECT_VERSION_MAJOR})
  set(overrides ${CMAKE_BINARY_DIR}/lintian/${PACKAGE})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides.in ${overrides} @ONLY)
  if(component STREQUAL "qt")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides-qt.in ${overrides}.qt @ONLY)
    file(READ ${overrides}.qt more)
    file(APPEND ${overrides} "${more}")
  endif()
  install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
endforeach()

include(CPack)
