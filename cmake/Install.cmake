# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)

# The headers need C++20, in every program that includes them.
target_compile_features(OmbrixPicture INTERFACE cxx_std_20)

# Components, one Debian package each (cmake/Package.cmake): runtime, dev, tool, qt.
install(TARGETS OmbrixPicture EXPORT OmbrixPictureTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The modules lie in the library's private folder, where it looks for them.
install(TARGETS ${OMBRIX_MODULES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${OMBRIX_MODULE_FOLDER} COMPONENT runtime)
install(TARGETS ombrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
if(TARGET ombrix_real_desktop)
  install(TARGETS ombrix_real_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ombrix COMPONENT tool)
endif()
# The man page with the project's version, compressed as Debian keeps them
# (-n: the same bytes each build).
configure_file(${CMAKE_SOURCE_DIR}/tools/ombrix/ombrix.1.in ${CMAKE_BINARY_DIR}/ombrix.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/ombrix.1.gz
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/ombrix.1 > ${CMAKE_BINARY_DIR}/ombrix.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/ombrix.1 VERBATIM)
add_custom_target(ombrix_man ALL DEPENDS ${CMAKE_BINARY_DIR}/ombrix.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/ombrix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
# bash completion of the commands and their options, where bash-completion
# loads it on demand.
install(FILES ${CMAKE_SOURCE_DIR}/tools/ombrix/ombrix.bash RENAME ombrix
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT tool)
# The public headers and those they include, no internal header; and the
# forwarding headers of compat/ that keep the old path of one of them.
include(${CMAKE_SOURCE_DIR}/cmake/PublicHeaders.cmake)
set(OMBRIX_INSTALLED_HEADERS ${OMBRIX_PUBLIC_HEADERS} ${OMBRIX_PLATFORM_HEADERS})
if(OMBRIX_QT)
  list(APPEND OMBRIX_INSTALLED_HEADERS ${OMBRIX_PUBLIC_WIDGETS_HEADERS})
endif()
install(CODE "
  set(CXX \"${CMAKE_CXX_COMPILER}\")
  set(SOURCE \"${CMAKE_SOURCE_DIR}\")
  set(SCRATCH \"${CMAKE_BINARY_DIR}\")
  set(HEADERS \"${OMBRIX_INSTALLED_HEADERS}\")
  set(COMPAT \"${CMAKE_SOURCE_DIR}/compat\")
  set(DESTINATION \"${CMAKE_INSTALL_INCLUDEDIR}/OmbrixPicture\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallHeaders.cmake\")" COMPONENT dev)
install(EXPORT OmbrixPictureTargets NAMESPACE OmbrixPicture::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OmbrixPicture COMPONENT dev)
# The Qt widgets: find_package(OmbrixPicture COMPONENTS Widgets), target
# OmbrixPicture::Widgets. The library is the Qt package's, its link name and
# targets the -dev package's.
if(OMBRIX_QT)
  install(TARGETS OmbrixPictureWidgets EXPORT OmbrixPictureWidgetsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qt NAMELINK_COMPONENT dev)
  install(EXPORT OmbrixPictureWidgetsTargets NAMESPACE OmbrixPicture::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OmbrixPicture COMPONENT dev)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OmbrixPictureConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OmbrixPictureConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OmbrixPicture)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OmbrixPictureConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OmbrixPictureConfig.cmake
  ${CMAKE_BINARY_DIR}/OmbrixPictureConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OmbrixPicture COMPONENT dev)
# Relative to the .pc file, so that the package works wherever the prefix is put.
file(RELATIVE_PATH OMBRIX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" OMBRIX_PC_TO_PREFIX "${OMBRIX_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/OmbrixPicture.pc.in ${CMAKE_BINARY_DIR}/OmbrixPicture.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/OmbrixPicture.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
if(OMBRIX_QT)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/OmbrixPictureWidgets.pc.in ${CMAKE_BINARY_DIR}/OmbrixPictureWidgets.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/OmbrixPictureWidgets.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endif()
