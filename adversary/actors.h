// The co-writer and the third user as processes of their own, making the
// plan's moves on their triggers while the run goes on, and the bystanders
// who open every file that appears. Each waits for the start, stops when
// told, and leaves what it did in its log.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adversary/log.h"
#include "adversary/plan.h"

namespace bale::adversary {

// All a child is told: it is a fresh image of this program.
struct ActorJob {
  bool bystander = false;
  Who who = Who::kCowriter;
  uid_t uid = 0;
  gid_t gid = 0;
  uid_t thirdUid = 0;                             // whom an ACL entry shuts out
  std::string target;                             // the folder the run is given
  std::string area;                               // the folder its parent lies in
  std::vector<std::string> places;                // each Place's path
  std::vector<std::pair<std::uint32_t, Op>> ops;  // by their number in the plan
  // The files it may change in place, held open all the round, so that no
  // other file can take one's identity meanwhile.
  std::vector<std::string> known;
  bool temporaries = false;  // a bystander opens the run's temporaries too
};

// `go` and `stop` are read ends the round closes the other end of to start
// and to stop it; a byte comes on `entered` once the run is in its folder;
// the child writes one on `ready` once it is set up.
pid_t startActor(const ActorJob& job, int go, int stop, int entered, int ready, const Log& log);

// The child's side.
int actorMain(bool bystander);

}  // namespace bale::adversary
