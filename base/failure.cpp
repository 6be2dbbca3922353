/*
 * Turns failures into text. failureReport starts from failureCode, which takes its words from the
 * table through describeFailure, and adds what came from outside.
 */
#include "base/failure.h"

#include <ostream>
#include <utility>

#include "base/terminal_text.h"

namespace bale {

std::string_view describeFailure(FailureNumber number) {
  const FailureKind* kind = failureKind(number);
  // A number without a row, such as the 0 of a default Failure, gets the general words.
  return kind ? kind->description : "Application-defined or object-defined error";
}

std::ostream& operator<<(std::ostream& out, FailureNumber number) {
  return out << numberValue(number);
}

Failure makeFailure(FailureNumber number, std::string subject, std::string systemMessage) {
  return Failure{number, {}, std::move(subject), std::move(systemMessage)};
}

std::string failureCode(const Failure& failure) {
  return "Error # " + std::to_string(numberValue(failure.number)) + " : " +
         std::string(failure.description());
}

std::string failureReport(const Failure& failure, ShownIn where) {
  auto shown = where == ShownIn::kTerminal ? terminalSafe : shownText;
  std::string text = failureCode(failure);
  // Only outside text is cut or escaped; the fixed words go out as they are.
  if (!failure.subject.empty()) text += ": " + shown(failure.subject);
  if (!failure.systemMessage.empty()) text += " (" + shown(failure.systemMessage) + ")";
  return text;
}

}  // namespace bale
