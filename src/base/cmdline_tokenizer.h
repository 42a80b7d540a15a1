// CmdlineTokenizer: splits an argument list into short flags, long flags, their values
// and positional arguments, the way POSIX and long-option command lines are written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace base {

class CmdlineTokenizer {
 public:
  enum class Kind { Short, Long, Positional, End, Error };

  struct Event {
    Kind kind = Kind::End;
    // Short: the flag character (one UTF-8 character, or one byte that is not valid
    // UTF-8). Long: the name without "--" and without "=value". Positional: the whole
    // argument. Error: the message.
    std::string text;
  };

  explicit CmdlineTokenizer(std::vector<std::string> args);

  Event next();

  // The value of the flag just returned by next(): the text attached to it ("-A3",
  // "-A=3", "--name=value"), else the whole next argument, whatever it looks like.
  // Nothing when neither exists.
  std::optional<std::string> value();

 private:
  std::vector<std::string> args_;
  std::size_t index_ = 0;  // next argument to read
  // Inside a short cluster: the argument and the offset of its next character.
  std::optional<std::size_t> cluster_arg_;
  std::size_t cluster_pos_ = 0;
  // A "--name=value" whose value was not asked for, and the name as written.
  std::optional<std::string> attached_;
  std::string attached_option_;
  bool only_positional_ = false;
};

}  // namespace base
