// minihost: imports and exports sound files through the AU plug-in, on a stand-in host.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunMinihost(args, std::cout, std::cerr, argv[0]);
}
