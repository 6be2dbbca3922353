// The desktop: an open-file dialog to ask for the source, and boxes for the
// run's failures. What every host's desktop does alike: a failure is
// reported in a box under its source's name, a remark or an output line for
// a terminal shows nothing, and a box that cannot be shown becomes the line
// a terminal run writes, so that the failure is not lost. Each host shows
// its own dialog and boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "frame/line_reporter.h"
#include "frame/run_reporter.h"

namespace bale {

class Desktop : public RunReporter {
 public:
  // For a host whose boxes are always shown.
  Desktop() = default;
  // `command` names the lines a box that cannot be shown becomes.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): moved in
  explicit Desktop(std::string command) : lines_(std::in_place, std::move(command)) {}

  // The chosen file's full path, or empty when the user chose nothing. The
  // current directory is left to pickSource, which enters the folder it
  // holds open, so that the two cannot differ.
  virtual Result<std::string> pickFile(std::uint32_t flagWord) = 0;

  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) final;
  void reportFailure(const Failure& failure) final;
  void note(const std::string&) final {}
  void output(const std::string&) final {}
  // In a box when the run was started with its path; after the dialog, the
  // run ends as quietly as a cancelled pick.
  void nothingDone(const std::string& text, const std::string& title) final;

  // The run's source came from a launcher, not from the dialog.
  void startedWithPath() { startedWithPath_ = true; }

 protected:
  // A modal box with a critical icon and one OK button, showing `text`
  // under `title`, held until it is closed. False when it could not be shown.
  virtual bool showBox(const std::string& text, const std::string& title) = 0;
  // The same with the information icon.
  virtual bool showInformation(const std::string& text, const std::string& title) = 0;

 private:
  std::optional<LineReporter> lines_;
  bool startedWithPath_ = false;
};

}  // namespace bale
