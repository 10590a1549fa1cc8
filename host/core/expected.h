// One way to fail: a function that can fail returns Expected<T>, its value or the Error that
// stopped it. A file's failure is an ordinary result: it crosses the runner's threads, is stored
// in the catalogue and counted, so it travels as a value, and the return type says at each call
// that the call can fail. Only a command's entry prints an Error, and its kind alone decides the
// exit code (exit_codes.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace host {

enum class ErrorKind {
  NotRead,     // a file was not read
  NotWritten,  // output, the catalogue or the gallery was not written
  Usage,       // the command line, or a list of files that cannot be read
  Refused,     // no catalogue or not ours, a folder that is no gallery, no plug-in that loads
};

struct Error {
  ErrorKind kind;
  std::string message;  // for a person to read, without the tool's name
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Success, or the Error that stopped it.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const Error& error() const& { return *error_; }
  Error&& error() && { return std::move(*error_); }

 private:
  std::optional<Error> error_;
};

}  // namespace host
