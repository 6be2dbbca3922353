// The programs' entry on Windows: wmain, with its UTF-16 arguments as UTF-8.
#include <string>
#include <vector>

#include "files/win32/wide.h"
#include "frame/program_main.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // An argument that is not valid UTF-16 cannot name a file; kept as far
    // as it goes, it fails where it is used.
    arguments.push_back(bale::narrow(argv[i]).value_or(std::string()));
  }
  return bale::programMain(bale::programEntry(), arguments);
}
