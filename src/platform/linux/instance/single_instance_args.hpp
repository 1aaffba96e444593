#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace lanternwell::platform::gtk {

// What a second launch hands over to the first: its arguments, program path first, and its working directory.
struct HandOver {
    std::vector<std::string> args;
    std::string cwd;
};

// Splits a process's argument block as the kernel keeps it (each argument ended by a NUL, the last one maybe not)
// into arguments, each made valid UTF-8, since the bus carries only valid UTF-8 strings.
std::vector<std::string> split_argument_block(std::string_view block);

// Reads the (as s) arguments of a hand-over call, whose signature the bus has checked.
HandOver read_hand_over(GVariant* parameters);

}  // namespace lanternwell::platform::gtk
