# SPDX-License-Identifier: MIT
# The public interface: the headers a program of the library's users
# includes. The -dev packages hold these and the library's headers they
# include (cmake/InstallHeaders.cmake finds them), the reference documents
# them (cmake/Docs.cmake); everything else is internal.
# OMBRIX_PLATFORM_HEADERS: the platform layer's forms and pictures, which the
# examples use to host a control; installed, not yet in the reference.
set(OMBRIX_PLATFORM_HEADERS
  xpPicture/platform/framework/Framework.h
  xpPicture/platform/gdi/Picture.h)
set(OMBRIX_PUBLIC_HEADERS
  xpPicture/control/xpPicture.h
  xpPicture/png/clsPNG.h
  xpPicture/errors/Error.h
  xpPicture/errors/basError.h
  xpPicture/util/SpEv.h
  xpPicture/media/MultiMedia.h
  xpPicture/Server.h
  xpPicture/platform/runtime/CreateObject.h
  xpPicture/platform/runtime/Library.h)
set(OMBRIX_PUBLIC_WIDGETS_HEADERS
  xpPicture/widgets/PictureWidget.h
  xpPicture/widgets/FormWidget.h)
