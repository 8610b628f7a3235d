// The `quorvyn` command-line program.
#include <iostream>

#include "cli/app/dispatch.h"

int main(int argc, char** argv) {
  quorvyn::cli::Args args(argv + 1, argv + argc);
  quorvyn::cli::Io io{std::cout, std::cerr};
  int status = quorvyn::cli::main_dispatch(args, io);
  std::cout.flush();
  return status;
}
