// Command-line tokenizing: clusters, attached values, "--" and positionals.
#include "base/cmdline_tokenizer.h"

#include <utility>

#include "base/bytes.h"
#include "base/utf8.h"

namespace base {

namespace {

std::string unexpected_value(const std::string& option, const std::string& value) {
  std::string out = "unexpected argument for option '";
  out += option;
  out += "': ";
  out += debug_bytes(value);
  return out;
}

}  // namespace

CmdlineTokenizer::CmdlineTokenizer(std::vector<std::string> args) : args_(std::move(args)) {}

// Pending state is served in a fixed order: an unclaimed "=value", then the rest of a short
// cluster, then the next argument.
CmdlineTokenizer::Event CmdlineTokenizer::next() {
  // Still set only if the caller did not ask for the value, so the flag takes none: "--binary=yes"
  // yields Long "binary", then this error.
  if (attached_) {
    Event e{Kind::Error, unexpected_value(attached_option_, *attached_)};
    attached_.reset();
    return e;
  }
  if (cluster_arg_) {
    const std::string& arg = args_[*cluster_arg_];
    if (cluster_pos_ < arg.size()) {
      std::string_view rest = std::string_view(arg).substr(cluster_pos_);
      if (rest.front() == '=' && cluster_pos_ > 1) {
        // A switch written "-a=b": the previous character was not given a value.
        std::size_t prev = cluster_pos_ - 1;
        while (prev > 1 && (static_cast<unsigned char>(arg[prev]) & 0xC0) == 0x80) prev--;
        // For "-xa=b" the '=' is at offset 3 and prev is 2, giving option "-a" and value "b".
        std::string option = "-" + arg.substr(prev, cluster_pos_ - prev);
        cluster_arg_.reset();
        return Event{Kind::Error, unexpected_value(option, std::string(rest.substr(1)))};
      }
      Utf8Decoded d = decode_utf8(rest);
      std::size_t len = d.len == 0 ? 1 : d.len;
      Event e{Kind::Short, std::string(rest.substr(0, len))};
      cluster_pos_ += len;
      // Closing the cluster at its last character makes value() read the next argument for "-A 3"
      // instead of returning an empty string.
      if (cluster_pos_ >= arg.size()) cluster_arg_.reset();
      return e;
    }
    cluster_arg_.reset();
  }
  if (index_ >= args_.size()) return Event{Kind::End, {}};
  std::size_t at = index_++;
  const std::string& arg = args_[at];
  if (only_positional_) return Event{Kind::Positional, arg};
  // The first "--" is swallowed. The recursion goes one level deep, as the flag now returns before
  // this test.
  if (arg == "--") {
    only_positional_ = true;
    return next();
  }
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
    std::size_t eq = arg.find('=', 2);
    if (eq == std::string::npos) return Event{Kind::Long, arg.substr(2)};
    // For "--after-context=3", eq is 15: the name is the 13 characters from offset 2 and the value
    // is "3".
    attached_ = arg.substr(eq + 1);
    attached_option_ = arg.substr(0, eq);
    return Event{Kind::Long, arg.substr(2, eq - 2)};
  }
  // A lone "-" is too short for this and falls through as a positional.
  if (arg.size() > 1 && arg[0] == '-') {
    cluster_arg_ = at;
    cluster_pos_ = 1;
    return next();
  }
  return Event{Kind::Positional, arg};
}

std::optional<std::string> CmdlineTokenizer::value() {
  // "--name=" yields an empty string here, which is distinct from no value.
  if (attached_) {
    std::string v = std::move(*attached_);
    attached_.reset();
    return v;
  }
  if (cluster_arg_) {
    const std::string& arg = args_[*cluster_arg_];
    std::string_view rest = std::string_view(arg).substr(cluster_pos_);
    // Drops one '=' only, so "-A==3" gives "=3".
    if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
    cluster_arg_.reset();
    return std::string(rest);
  }
  if (index_ >= args_.size()) return std::nullopt;
  // Consumes the argument before next() can interpret it, so even "--" or "-foo" can be a value.
  return args_[index_++];
}

}  // namespace base
