// Status and Result carry either success or a Failure up to the run.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "base/failure.h"

namespace bale {

class [[nodiscard]] Status {
 public:
  Status() = default;
  // Implicit by design: a function returns its failure as it is.
  // NOLINTNEXTLINE(google-explicit-constructor,performance-unnecessary-value-param): moved in
  Status(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_.has_value(); }
  // Only after !ok(); asked of a success, it answers a failure numbered 0.
  const Failure& failure() const {
    assert(!ok() && "failure() of a status that succeeded");
    return failure_ ? *failure_ : noFailure();
  }

  static const Failure& noFailure() {
    static const Failure kNone;
    return kNone;
  }

 private:
  std::optional<Failure> failure_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit by design: a function returns its value or its failure as it is.
  // NOLINTBEGIN(google-explicit-constructor)
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // NOLINTNEXTLINE(performance-unnecessary-value-param): moved in
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  // NOLINTEND(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  T& value() {
    assert(ok() && "value() of a failed result");
    return std::get<0>(state_);
  }
  const T& value() const {
    assert(ok() && "value() of a failed result");
    return std::get<0>(state_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const {
    assert(!ok() && "failure() of a result that succeeded");
    const Failure* failure = std::get_if<1>(&state_);
    return failure ? *failure : Status::noFailure();
  }
  Status status() const { return ok() ? Status() : Status(failure()); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace bale

// Hands a failed Status or Result up to the caller.
#define BALE_RETURN_IF_FAILED(expr)                        \
  do {                                                     \
    auto&& bale_status_ = (expr);                          \
    if (!bale_status_.ok()) return bale_status_.failure(); \
  } while (0)

#define BALE_CONCAT_INNER(a, b) a##b
#define BALE_CONCAT(a, b) BALE_CONCAT_INNER(a, b)

// Declares `declaration` with the value of a Result, or hands its failure up:
//   BALE_ASSIGN_OR_RETURN(File archive, folder.openFile(name, path));
#define BALE_ASSIGN_OR_RETURN(declaration, expr) \
  BALE_ASSIGN_OR_RETURN_WITH(BALE_CONCAT(bale_result_, __LINE__), declaration, expr)
// `result` is a name and `declaration` a declaration: parentheses would break both.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BALE_ASSIGN_OR_RETURN_WITH(result, declaration, expr) \
  auto result = (expr);                                       \
  if (!result.ok()) return result.failure();                  \
  declaration = std::move(result.value())
// NOLINTEND(bugprone-macro-parentheses)
