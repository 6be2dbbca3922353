// What each host gives the shared program entry. One folder under frame/
// implements it per host; nothing else of the programs sees the host.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frame/platform.h"

namespace bale::host {

// Set-up before anything else runs; also takes standard output over, so
// that a write that fails is known at the end.
void prepareProcess();

// The desktop frame: the dialog and the boxes. Null, with the reason, when
// there is nothing to show them on. `command` names the lines a box that
// cannot be shown becomes, where a host has such boxes.
std::unique_ptr<Platform> loadDesktop(const ProgramDesign& design, const std::string& command,
                                      std::string* whyNot);

// The frame of a run given its path where a user reads lines of text.
std::unique_ptr<Platform> console(const std::string& command, const std::string& path);

// Whether lines written to standard error reach somebody. Not so for a
// program dropped a file on from a file manager that opens no console; its
// failures then go into boxes.
bool linesReachUser();

// Flushes and closes standard output. Answers nothing when everything
// written arrived, else the reason it did not (empty when unknown).
std::optional<std::string> finishStandardOutput();

}  // namespace bale::host
