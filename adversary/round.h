// One round: the world made from the plan, the run started as its runner
// with the actors, bystanders and signals around it, and the invariants
// checked on what it left.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "adversary/checks.h"
#include "adversary/plan.h"
#include "adversary/stage.h"
#include "adversary/walk.h"

namespace bale::adversary {

struct Programs {
  std::string unbaler;
  std::string balesmith;
};

struct Where {
  std::string area;  // on the file system tried
  std::string home;  // the private files
};

struct RoundOutcome {
  std::vector<Violation> violations;
  Ending ending;
  bool entered = false;  // the run was seen in its folder
  int opsMade = 0;       // moves that worked
  int opsTried = 0;
  std::string out;
  std::string account;  // when each move was made, and the run ended
};

RoundOutcome runRound(const Plan& plan, const Cast& cast, Walkers& walkers,
                      const Programs& programs, const Where& where, int number);

}  // namespace bale::adversary
