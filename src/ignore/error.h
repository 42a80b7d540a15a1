// IgnoreError, the one error type of ignore rules, file types and walkers, and
// PartialErrors, which gathers several non-fatal ones into one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace ignore {

class IgnoreError {
 public:
  enum class Kind {
    Partial,
    WithLineNumber,
    WithPath,
    WithDepth,
    Loop,
    Io,
    Glob,
    UnrecognizedFileType,
    InvalidDefinition,
  };

  static IgnoreError partial(std::vector<IgnoreError> errors);
  // A system error with its errno (0 when it has none, the "Other" kind) and its text.
  static IgnoreError io(int errnum, std::string text);
  static IgnoreError io_errno(int errnum) { return io(errnum, base::io_error_text(errnum)); }
  static IgnoreError io_other(std::string text) { return io(0, std::move(text)); }
  static IgnoreError from_base(const base::Error& e) { return io(e.io_errno(), e.display()); }
  static IgnoreError loop(std::string ancestor, std::string child);
  static IgnoreError glob(std::optional<std::string> glob, std::string err);
  static IgnoreError unrecognized_file_type(std::string name);
  static IgnoreError invalid_definition();

  IgnoreError with_path(std::string path) const;
  IgnoreError with_depth(std::size_t depth) const;
  IgnoreError with_path_and_line(const std::string& path, uint64_t line) const;

  Kind kind() const { return kind_; }
  bool is_io() const;
  // The error behind WithDepth layers and the other wrappers' inner error.
  const IgnoreError* inner() const { return inner_.get(); }
  const std::vector<IgnoreError>& errors() const { return list_; }
  const std::string& path() const { return a_; }   // WithPath; Loop: ancestor
  const std::string& child() const { return b_; }  // Loop
  const std::string& text() const { return b_; }   // Io text; Glob err; file type name
  const std::optional<std::string>& glob_text() const { return glob_; }
  uint64_t line() const { return num_; }                                // WithLineNumber
  std::size_t depth() const { return static_cast<std::size_t>(num_); }  // WithDepth
  int io_errno() const { return errnum_; }

  std::string display() const;
  std::string debug() const;
  std::string description() const;

 private:
  explicit IgnoreError(Kind k) : kind_(k) {}
  Kind kind_;
  std::shared_ptr<const IgnoreError> inner_;
  std::vector<IgnoreError> list_;
  std::string a_, b_;
  std::optional<std::string> glob_;
  uint64_t num_ = 0;
  int errnum_ = 0;
};

class PartialErrors {
 public:
  void push(IgnoreError e) { errors_.push_back(std::move(e)); }
  void maybe_push(std::optional<IgnoreError> e) {
    if (e) push(std::move(*e));
  }
  // Drops errors that are, at their core, input/output errors (a missing file).
  void push_unless_io(std::optional<IgnoreError> e) {
    if (e && !e->is_io()) push(std::move(*e));
  }
  bool empty() const { return errors_.empty(); }
  std::optional<IgnoreError> into_error() &&;

 private:
  std::vector<IgnoreError> errors_;
};

}  // namespace ignore
