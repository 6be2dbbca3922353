// The seeded adversary: rounds of both programs against co-writers, a
// third user, signals and bystanders drawn from seeds, the invariants
// checked after each. A round that breaks one prints its seed; the same
// seed replays it. See docs/hostile-input.md.
//
//   adversary [--file-system ext4|ntfs|exfat] [--menu suite|all]
//             [--enable MOVE,...] [--disable MOVE,...] [--seed N] [--rounds N]
//             [--unbaler PATH] [--balesmith PATH] [--verbose] [--list-moves]
//
// Exit status: 0 every round held, 1 a round broke an invariant, 2 a usage
// error or a fault of the adversary's own, 77 skipped (not root, no mount,
// no users).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "adversary/menu.h"
#include "adversary/plan.h"
#include "adversary/round.h"
#include "adversary/spawn.h"
#include "testing/linux/mounted_file_system.h"
#include "testing/linux/system_users.h"
#include "testing/scratch_folder.h"

namespace bale::adversary {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;

struct Options {
  testing::FileSystemKind fileSystem = testing::FileSystemKind::kExt4;
  std::string menu = "suite";
  std::vector<std::pair<std::string, bool>> changes;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  long rounds = 100;
  std::string unbaler = UNBALER_EXECUTABLE;
  std::string balesmith = BALESMITH_EXECUTABLE;
  bool verbose = false;
  bool listMoves = false;
};

int usage(const std::string& why) {
  std::cerr << "adversary: " << why
            << "\nUsage: adversary [--file-system ext4|ntfs|exfat] [--menu suite|all]\n"
               "                 [--enable MOVE,...] [--disable MOVE,...] [--seed N] [--rounds N]\n"
               "                 [--unbaler PATH] [--balesmith PATH] [--verbose] [--list-moves]\n";
  return 2;
}

std::optional<Options> parse(int argc, char** argv, int& status) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (option == "--verbose" || option == "-v") {
      options.verbose = true;
      continue;
    }
    if (option == "--list-moves") {
      options.listMoves = true;
      continue;
    }
    std::optional<std::string> given = value();
    if (!given) {
      status = usage("unknown option or missing value: " + option);
      return std::nullopt;
    } else if (option == "--file-system") {
      bool known = false;
      for (testing::FileSystemKind kind : kFileSystems) {
        if (*given == testing::traitsOf(kind).name) options.fileSystem = kind, known = true;
      }
      if (!known) {
        status = usage("no file system " + *given);
        return std::nullopt;
      }
    } else if (option == "--menu") {
      options.menu = *given;
    } else if (option == "--enable" || option == "--disable") {
      std::stringstream names(*given);
      for (std::string name; std::getline(names, name, ',');) {
        options.changes.emplace_back(name, option == "--enable");
      }
    } else if (option == "--seed") {
      options.seed = std::strtoull(given->c_str(), nullptr, 0);
      options.seedGiven = true;
    } else if (option == "--rounds") {
      options.rounds = std::strtol(given->c_str(), nullptr, 0);
    } else if (option == "--unbaler") {
      options.unbaler = *given;
    } else if (option == "--balesmith") {
      options.balesmith = *given;
    } else {
      status = usage("unknown option: " + option);
      return std::nullopt;
    }
  }
  return options;
}

// The programs copied where every user of the rounds may run them, however
// private the folder they were built in.
std::string copyProgram(const std::string& from, const fs::path& folder) {
  fs::path to = folder / fs::path(from).filename();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(0755));
  return to.string();
}

std::string replayLine(const Options& options, std::uint64_t seed) {
  std::string line = "adversary --file-system " +
                     std::string(testing::traitsOf(options.fileSystem).name) + " --menu " +
                     options.menu;
  for (const auto& [name, on] : options.changes) {
    line += (on ? " --enable " : " --disable ") + name;
  }
  return line + " --seed " + std::to_string(seed) + " --rounds 1";
}

int run(const Options& options) {
  Menu menu = Menu::named(options.menu, options.fileSystem);
  for (const auto& [name, on] : options.changes) {
    if (!menu.set(name, on)) return usage("no move " + name + " on this file system");
  }
  if (::geteuid() != 0) {
    std::cout << "adversary: skipped: the rounds need root, for users and mounts\n";
    return kSkipped;
  }
  std::string whyNot = testing::MountedFileSystem::whyNotMountable(options.fileSystem);
  if (!whyNot.empty()) {
    std::cout << "adversary: skipped: " << whyNot << "\n";
    return kSkipped;
  }
  testing::SystemUsers pair(2);
  testing::SystemUsers third(1);
  if (!pair.made() || !third.made()) {
    std::cout << "adversary: skipped: the system made no users (useradd)\n";
    return kSkipped;
  }
  Cast cast;
  cast.uid = {0, pair.user(0), pair.user(1), third.user(0)};
  cast.gid = {0, pair.group(), pair.group(), third.group()};

  testing::ScratchFolder scratch;
  fs::permissions(scratch.path(), fs::perms(0755));
  for (const char* folder : {"bin", "images", "home"}) {
    fs::create_directory(scratch.path() / folder);
    fs::permissions(scratch.path() / folder, fs::perms(0755));
  }
  Programs programs{copyProgram(options.unbaler, scratch.path() / "bin"),
                    copyProgram(options.balesmith, scratch.path() / "bin")};
  // The image in memory where there is a tmpfs for it: a loop device over
  // a busy disk throttles every writer, the co-writer's saves included,
  // until none can race a copy.
  fs::path images = scratch.path() / "images";
  std::string inMemory = "/dev/shm/bale-adversary-XXXXXX";
  if (::mkdtemp(inMemory.data()) && ::chmod(inMemory.c_str(), 0755) == 0) images = inMemory;
  struct Removed {
    std::string path;
    ~Removed() {
      std::error_code error;
      if (path.rfind("/dev/shm/", 0) == 0) fs::remove_all(path, error);
    }
  } removed{images.string()};
  std::optional<testing::MountedFileSystem> mounted;
  try {
    mounted.emplace(options.fileSystem, images,
                    options.fileSystem == testing::FileSystemKind::kNtfs ? "permissions" : "");
  } catch (const std::exception& error) {
    std::cout << "adversary: skipped: cannot mount " << testing::traitsOf(options.fileSystem).name
              << ": " << error.what() << "\n";
    return kSkipped;
  }
  ::chmod(mounted->path().c_str(), 0755);
  // The co-writer keeps the files it saves in memory (actors.cpp).
  rlimit locked{std::uint64_t{1} << 30, std::uint64_t{1} << 30};
  ::setrlimit(RLIMIT_MEMLOCK, &locked);
  // Made now, while this process is small, in the mount's namespace.
  Walkers walkers(cast);
  Where where;
  where.area = (mounted->path() / "rounds").string();
  fs::create_directory(where.area);
  ::chmod(where.area.c_str(), 0755);
  // exFAT keeps no owners: the private files live beside it.
  where.home = options.fileSystem == testing::FileSystemKind::kExfat
                   ? (scratch.path() / "home").string()
                   : (mounted->path() / "homes").string();
  fs::create_directories(where.home);
  ::chmod(where.home.c_str(), 0755);

  std::uint64_t seed = options.seed;
  if (!options.seedGiven) {
    seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  std::cout << "adversary: " << options.rounds << " rounds on "
            << testing::traitsOf(options.fileSystem).name << " from seed " << seed
            << ", moves: " << menu.describe() << "\n";
  auto started = std::chrono::steady_clock::now();
  long broken = 0;
  long harness = 0;
  long entered = 0;
  long opsMade = 0;
  long opsTried = 0;
  std::map<std::string, long> byInvariant;
  std::map<std::string, long> endings;
  for (long round = 0; round < options.rounds; ++round) {
    std::uint64_t roundSeed = seed + static_cast<std::uint64_t>(round);
    Plan plan = drawPlan(roundSeed, menu, options.fileSystem);
    if (options.verbose) std::cout << "round " << roundSeed << ": " << describe(plan);
    RoundOutcome outcome;
    try {
      outcome = runRound(plan, cast, walkers, programs, where, static_cast<int>(round));
    } catch (const std::exception& error) {
      ++harness;
      std::cout << "adversary: round " << roundSeed << " could not be staged: " << error.what()
                << "\n";
      if (!mounted->answers()) {
        std::cout << "adversary: the file system no longer answers\n";
        break;
      }
      continue;
    }
    entered += outcome.entered ? 1 : 0;
    opsMade += outcome.opsMade;
    opsTried += outcome.opsTried;
    std::string ending = outcome.ending.hung ? "hung"
                         : outcome.ending.exited
                             ? "exit " + std::to_string(outcome.ending.status)
                             : "signal " + std::to_string(outcome.ending.status);
    ++endings[ending];
    if (options.verbose) {
      std::cout << "  ended: " << ending << "; " << outcome.opsMade << " of " << outcome.opsTried
                << " moves worked\n"
                << outcome.account << outcome.ending.err;
    }
    if (outcome.violations.empty()) continue;
    ++broken;
    std::cout << "\nadversary: round with seed " << roundSeed << " broke "
              << outcome.violations.size() << " invariant(s):\n";
    std::set<std::string> kinds;
    for (const Violation& violation : outcome.violations) {
      std::cout << "  " << violation.invariant << ": " << violation.detail << "\n";
      kinds.insert(violation.invariant);
    }
    for (const std::string& kind : kinds) ++byInvariant[kind];
    std::cout << "  the run " << ending << "; it said:\n" << outcome.ending.err;
    std::cout << "  what happened when:\n" << outcome.account;
    if (!options.verbose) std::cout << "  the round: " << describe(plan);
    std::cout << "  replay: " << replayLine(options, roundSeed) << "\n\n";
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "adversary: " << options.rounds << " rounds in " << seconds << " s: " << broken
            << " broke an invariant, " << harness << " could not be staged; the run was seen in "
            << "its folder in " << entered << "; " << opsMade << " of " << opsTried
            << " moves worked\n";
  for (const auto& [ending, count] : endings) {
    std::cout << "  " << ending << ": " << count << "\n";
  }
  for (const auto& [invariant, count] : byInvariant) {
    std::cout << "  broken: " << invariant << ": " << count << "\n";
  }
  if (broken > 0) return 1;
  return harness > 0 ? 2 : 0;
}

}  // namespace
}  // namespace bale::adversary

int main(int argc, char** argv) {
  // The round's children are this program in a mode of their own.
  if (int child = bale::adversary::childMain(argc, argv); child >= 0) return child;
  int status = 0;
  std::optional<bale::adversary::Options> options = bale::adversary::parse(argc, argv, status);
  if (!options) return status;
  if (options->listMoves) {
    std::cout << bale::adversary::movesTable();
    return 0;
  }
  try {
    return bale::adversary::run(*options);
  } catch (const std::exception& error) {
    std::cerr << "adversary: " << error.what() << "\n";
    return 2;
  }
}
