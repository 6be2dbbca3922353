// Status and Result carry either success or a Failure up to the run.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "frame/failure.h"

namespace bale {

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  bool ok() const { return !failure_.has_value(); }
  const Failure& failure() const { return *failure_; }
  Failure& failure() { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}            // NOLINT
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(state_); }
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
