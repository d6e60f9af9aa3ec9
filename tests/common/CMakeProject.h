// SPDX-License-Identifier: MIT
#pragma once
// Configures and builds a CMake project against an installed tree, as a
// developer's own project would be.
#include <filesystem>
#include <string>

#include "TestCommand.h"

namespace xp::test {

// Both steps' output; code 0 when both passed. `prefixPath` is
// CMAKE_PREFIX_PATH (a ;-list).
inline CommandResult BuildCMakeProject(const std::string& cmake, const std::string& cxx,
                                       const std::filesystem::path& source, const std::filesystem::path& build,
                                       const std::string& prefixPath) {
  const CommandResult conf = Shell(Quote(cmake) + " -S " + Quote(source) + " -B " + Quote(build) +
                                   " -DCMAKE_PREFIX_PATH=" + Quote(prefixPath) + " -DCMAKE_CXX_COMPILER=" + Quote(cxx));
  if (conf.code != 0) return conf;
  CommandResult make = Shell(Quote(cmake) + " --build " + Quote(build));
  make.out = conf.out + make.out;
  return make;
}

}  // namespace xp::test
