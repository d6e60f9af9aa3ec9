// SPDX-License-Identifier: MIT
#pragma once
// OMBRIX_API marks the public classes and functions of the library: what it
// keeps from release to release under one soname. Which symbols leave the
// library is decided when it is linked (cmake/OmbrixPicture.map: the public
// node, a private one for the project's own libraries, tool and tests, and
// nothing else); the mark keeps these visible in a build that hides the rest.
#define OMBRIX_API __attribute__((visibility("default")))
