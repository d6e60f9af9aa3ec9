// SPDX-License-Identifier: MIT
#pragma once
// The standard input, output and error as C++ streams, made on first use.
// <iostream> sets up its eight streams and their locale at every start of
// the program; the commands that use none (decode, info, reg) do not pay for
// that. Like std::cin/cout/cerr they go through stdio unbuffered, so their
// text and the printf lines come out in the order written.
#include <istream>
#include <ostream>

namespace ombrix {

std::istream& StandardInput();
std::ostream& StandardOutput();
std::ostream& StandardError();

}  // namespace ombrix
