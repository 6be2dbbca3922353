// The round's children as fresh images of this program, never forks of the
// round's own process, which holds every file's bytes: a fork would make
// each of its pages copy-on-write again, round after round. Each child
// mode is this program started with a first argument of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace bale::adversary {

// Starts this program with `arguments`; the descriptors `given` become 3,
// 4, ... in the child, and 0, 1 and 2 are /dev/null or the ones named
// (-1 for /dev/null). No other descriptor of the round's is inherited.
pid_t spawnSelf(const std::vector<std::string>& arguments, const std::vector<int>& given,
                int out = -1, int err = -1, const std::vector<std::string>& environment = {});

// A program of the system's, as `uid` (root where 0) with `gid` its one
// group, in `folder`, under `umask`, every signal's action the default and
// none blocked, as a shell starts one; `opened` are files opened for
// reading before it starts, at those descriptors. It dies with the round
// where `dies` (setpriv's --pdeathsig).
struct Started {
  std::vector<std::string> argv;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string folder = "/";
  mode_t umask = 022;
  std::vector<std::string> environment;
  int out = -1;
  int err = -1;
  std::vector<std::pair<int, std::string>> opened;
  bool dies = false;
};
pid_t startProgram(const Started& start);

// In a child mode: does its work and answers the exit status; -1 where
// `argv` asks for no child mode.
int childMain(int argc, char** argv);

}  // namespace bale::adversary
