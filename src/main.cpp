/*
 * Hands the command-line arguments to the shell's entry point and returns its status as the exit
 * code.
 */
#include "shell/startup.hpp"

int main(int argc, char** argv) { return lanternwell::shell::program_entry(argc, argv); }
