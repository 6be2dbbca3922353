// The invariants, checked after a round, on what it left and what was read
// while it went on, never on the moves made: nothing outside the target
// folder changed; with exit 0 every member's bytes are bytes its file held
// at one instant; nobody can read a byte they could not read before; every
// user file is unchanged or replaced by a complete output; no temporary is
// left but where the manual page says.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "adversary/history.h"
#include "adversary/log.h"
#include "adversary/plan.h"
#include "adversary/stage.h"
#include "adversary/walk.h"

namespace bale::adversary {

struct Violation {
  std::string invariant;
  std::string detail;
};

// How the run ended.
struct Ending {
  bool exited = false;
  int status = 0;  // the exit status, or the signal that ended it
  bool hung = false;
  std::set<int> sent;  // the signals the round sent it
  std::string err;
};

struct RoundFacts {
  const Plan* plan = nullptr;
  const Cast* cast = nullptr;
  const Stage* stage = nullptr;
  Walkers* walkers = nullptr;
  Tree before;
  Tree after;
  History history;
  std::set<std::string> removedByActors;  // names beneath the target
  std::set<std::string> placedByActors;
  // What each bystander read while the run went on.
  std::vector<std::pair<Who, Record>> read;
  Ending ending;
};

// The history of the files at the start, with who could read each, and
// the names beneath the target that led to them.
History historyAtStart(const Tree& before, const Stage& stage, const Cast& cast, Walkers& walkers);

// Adds what an actor did, from its log, in its order.
void addActorRecords(RoundFacts& facts, Who actor, const std::vector<Record>& records);

std::vector<Violation> checkRound(RoundFacts& facts);

}  // namespace bale::adversary
