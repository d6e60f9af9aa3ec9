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
  auto q = [](const std::string& s) { return "'" + s + "'"; };
  const CommandResult conf = RunCommand(q(cmake) + " -S " + q(source.string()) + " -B " + q(build.string()) +
                                        " -DCMAKE_PREFIX_PATH=" + q(prefixPath) + " -DCMAKE_CXX_COMPILER=" + q(cxx) +
                                        " 2>&1");
  if (conf.code != 0) return conf;
  CommandResult make = RunCommand(q(cmake) + " --build " + q(build.string()) + " 2>&1");
  make.out = conf.out + make.out;
  return make;
}

}  // namespace xp::test
