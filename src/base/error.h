// Error values: a chain of context messages around a root cause, which may be a system
// I/O error. Errors cross component boundaries as values, never as exceptions.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Error {
 public:
  // A root cause with a plain message.
  static Error msg(std::string message);
  // A root cause from a failed system call: errno's text, and the errno kept for tests
  // such as is_broken_pipe.
  static Error io(int errnum);
  // A system I/O error preceded by context, e.g. io_with(ENOENT, "foo") displays as
  // "foo: No such file or directory (os error 2)".
  static Error io_with(int errnum, std::string context);

  // Wraps this error in an outer context message.
  Error& context(std::string message) &;
  Error&& context(std::string message) &&;

  // The messages from the outermost context to the root cause, joined by ": ".
  std::string display() const;
  // The messages, outermost first.
  const std::vector<std::string>& chain() const { return chain_; }
  // The root cause's message alone.
  const std::string& root_message() const { return chain_.back(); }
  // The errno of the root cause when it is a system I/O error, else 0.
  int io_errno() const { return errnum_; }
  bool is_io() const { return errnum_ != 0; }
  bool is_broken_pipe() const;

 private:
  Error(std::string message, int errnum);
  std::vector<std::string> chain_;  // outermost first; never empty
  int errnum_ = 0;
};

template <class T>
using Result = std::expected<T, Error>;

// The text that a system I/O error displays: strerror and the errno, e.g.
// "Permission denied (os error 13)".
std::string io_error_text(int errnum);

// The error that memory running out (a std::bad_alloc) becomes where it is caught.
Error out_of_memory_error();

}  // namespace base
