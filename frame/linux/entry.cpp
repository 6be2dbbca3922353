// The programs' entry on Linux: main, with its arguments as they are.
#include <string>
#include <vector>

#include "frame/program_main.h"

int main(int argc, char** argv) {
  return bale::programMain(bale::programEntry(),
                           std::vector<std::string>(argv + (argc > 0), argv + argc));
}
