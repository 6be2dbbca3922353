// What each host gives the shared run frame: the entry's set-up and end,
// the desktop, and the lookup of a given path. One folder under frame/
// implements it per host; nothing else of the programs sees the host.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frame/desktop.h"
#include "frame/program_design.h"

namespace bale::host {

// Set-up before anything else runs; also takes standard output over, so
// that a write that fails is known at the end.
void prepareProcess();

// The desktop frame: the dialog and the boxes. Null, with the reason, when
// there is nothing to show them on. `command` names the lines a box that
// cannot be shown becomes, where a host has such boxes.
std::unique_ptr<Desktop> loadDesktop(const ProgramDesign& design, const std::string& command,
                                     std::string* whyNot);

// Whether lines written to standard error reach somebody. Not so for a
// program dropped a file on from a file manager that opens no console; its
// failures then go into boxes.
bool linesReachUser();

// A path given on the command line as the system will take it, and whether
// it names a folder. A failed lookup names `path`.
struct GivenPath {
  std::string path;
  bool folder = false;
};
Result<GivenPath> lookUpGivenPath(const std::string& path);

// Flushes and closes standard output. Answers nothing when everything
// written arrived, else the reason it did not (empty when unknown).
std::optional<std::string> finishStandardOutput();

}  // namespace bale::host
