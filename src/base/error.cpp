// Error values with context chains.
#include "base/error.h"

#include <cerrno>
#include <cstring>

namespace base {

// The first message is the root cause. Contexts are inserted before it, so chain_.back() stays
// valid and keeps naming the root.
Error::Error(std::string message, int errnum) : errnum_(errnum) {
  chain_.push_back(std::move(message));
}

Error Error::msg(std::string message) { return Error(std::move(message), 0); }

Error Error::io(int errnum) { return Error(io_error_text(errnum), errnum); }

Error Error::io_with(int errnum, std::string context) {
  Error e = io(errnum);
  e.context(std::move(context));
  return e;
}

Error& Error::context(std::string message) & {
  chain_.insert(chain_.begin(), std::move(message));
  return *this;
}

// Returns a reference to the same object, so a chain on a temporary must be moved into a value
// before the full expression ends.
Error&& Error::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

std::string Error::display() const {
  std::string out;
  for (const auto& m : chain_) {
    // An empty outermost message leaves no stray separator: the chain "", "root" displays as
    // "root".
    if (!out.empty()) out += ": ";
    out += m;
  }
  return out;
}

bool Error::is_broken_pipe() const { return errnum_ == EPIPE; }

std::string io_error_text(int errnum) {
  char buf[256];
  // The GNU strerror_r returns the message, which may or may not live in buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  // Copies the text while buf is still in scope.
  std::string out = text;
  out += " (os error ";
  out += std::to_string(errnum);
  out += ')';
  return out;
}

Error out_of_memory_error() { return Error::msg("out of memory"); }

}  // namespace base
