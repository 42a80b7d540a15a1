// Reading the configuration file and the two-pass parse.
#include "core/flags/config.h"

#include <array>

#include "base/bytes.h"
#include "base/log.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "cli/white_space.h"
#include "core/flags/parse.h"
#include "platform/file.h"
#include "platform/system.h"

namespace vlk::flags {

// Reads extra arguments, one per line, from the file that VELKIN_CONFIG_PATH names, and parses
// them together with the command line. The command line is parsed alone first, because it decides
// whether the file is read at all. If the file gives arguments, both sets are then parsed into a
// fresh result. Lines with bad UTF-8 are reported and skipped, and an unreadable file gives a
// message and no arguments, so neither ends the run.
void config_line_to_arg(std::string_view line, uint64_t& line_number, std::vector<std::string>& args,
                        std::vector<ConfigLineError>& errors) {
  // Counted before blank and comment lines are left out, so reported numbers match the file.
  line_number++;
  std::string_view trimmed = quenn_cli::trim_white_space(line);
  if (trimmed.empty() || trimmed.front() == '#') return;
  std::size_t valid = 0;
  while (valid < trimmed.size()) {
    base::Utf8Decoded d = base::decode_utf8(trimmed.substr(valid));
    if (!d.valid()) {
      // The offset counts bytes of the trimmed line: two spaces, "ab" and then a bad byte give
      // offset 2, not 4.
      errors.push_back(ConfigLineError{
          line_number, base::str_cat(line_number, ": invalid UTF-8 found at byte offset ", valid)});
      return;
    }
    valid += d.len;
  }
  args.emplace_back(trimmed);
}

namespace {

// Far more than any set of flags, and little enough that a path naming an endless input
// (a FIFO that never stops) ends the reading soon.
constexpr uint64_t kMaxConfigBytes = uint64_t{4} << 20;

bool is_device(platform::FileType type) {
  return type == platform::FileType::CharDevice || type == platform::FileType::BlockDevice ||
         type == platform::FileType::Socket;
}

// The null device reads as an empty file and is the usual way to name no configuration.
bool is_null_device(const platform::FileInfo& info) {
  auto null = platform::stat_path("/dev/null");
  return null && null->id == info.id;
}

base::Error not_a_config_file(const std::string& path) {
  return base::Error::msg(path + ": not a regular file or a named pipe");
}

base::Error too_large(const std::string& path) {
  return base::Error::msg(base::str_cat(path, ": larger than ", kMaxConfigBytes >> 20,
                                        " MiB, the most a configuration file may hold"));
}

}  // namespace

base::Result<void> read_config_file(const std::string& path, std::vector<std::string>& args,
                                    std::vector<ConfigLineError>& errors) {
  // A device is no configuration file: reading one may never end (/dev/zero), wait for a
  // terminal, or consume what another program needs. It is refused before it is opened.
  // A named pipe is read, since VELKIN_CONFIG_PATH=<(...) is a natural use.
  if (auto info = platform::stat_path(path); info && is_device(info->type))
    return is_null_device(*info) ? base::Result<void>{} : std::unexpected(not_a_config_file(path));
  auto fd = platform::open_read(path);
  if (!fd) return std::unexpected(std::move(fd.error()).context(path));
  if (auto info = platform::stat_fd(fd->get()); info) {
    if (is_device(info->type)) return std::unexpected(not_a_config_file(path));
    if (info->is_file() && info->size > kMaxConfigBytes) return std::unexpected(too_large(path));
  }
  std::array<char, 8192> buf;
  std::string pending;
  uint64_t line_number = 0;
  uint64_t total = 0;
  for (;;) {
    auto n = platform::read_some(fd->get(), buf);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    total += *n;
    if (total > kMaxConfigBytes) return std::unexpected(too_large(path));
    // Only the new bytes are looked at for line ends, so a long line costs its length.
    std::size_t from = pending.size();
    pending.append(buf.data(), *n);
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', from)) != std::string::npos; start = from = nl + 1)
      config_line_to_arg(std::string_view(pending).substr(start, nl + 1 - start), line_number, args, errors);
    pending.erase(0, start);
  }
  if (!pending.empty()) config_line_to_arg(pending, line_number, args, errors);
  return {};
}

std::vector<std::string> read_config_args(const MessageSink& message) {
  auto path = platform::env_var("VELKIN_CONFIG_PATH");
  if (!path || path->empty()) return {};
  std::vector<std::string> args;
  std::vector<ConfigLineError> errors;
  if (auto r = read_config_file(*path, args, errors); !r) {
    message("failed to read the file specified in VELKIN_CONFIG_PATH: " + r.error().display());
    // args may already hold lines read before the failure. They are dropped, so half a file is
    // never applied.
    return {};
  }
  for (const auto& e : errors) message(*path + ":" + e.message);
  VLK_DEBUG("vlk::flags::config", *path, ": arguments loaded from config file: ", [&] {
    std::string list = "[";
    for (std::size_t i = 0; i < args.size(); i++) {
      if (i) list += ", ";
      list += base::debug_bytes(args[i]);
    }
    return list + "]";
  }());
  return args;
}

base::Result<LowLevelArgs> parse_args(const std::vector<std::string>& cli_args, const ParseHooks& hooks) {
  LowLevelArgs first;
  if (auto r = parse_into(cli_args, first); !r) return std::unexpected(std::move(r.error()));
  // Runs before the file is read, so what the hook sets up from the command line can already apply
  // to the messages that follow.
  if (hooks.configure) hooks.configure(first);
  // Help and version requests return before the file is touched, so a broken file cannot get in
  // their way.
  if (first.special) return first;
  if (first.no_config) {
    VLK_DEBUG("vlk::flags::parse", "not reading config files because --no-config is present");
    return first;
  }
  std::vector<std::string> all = read_config_args(hooks.message ? hooks.message : MessageSink([](const std::string&) {}));
  if (all.empty()) {
    VLK_DEBUG("vlk::flags::parse", "no extra arguments found from configuration file");
    return first;
  }
  // The command line goes last, so that it wins wherever a later flag overrides an earlier one.
  all.insert(all.end(), cli_args.begin(), cli_args.end());
  // A new object is needed because first already holds the command line, which would otherwise be
  // applied twice.
  LowLevelArgs second;
  if (auto r = parse_into(std::move(all), second); !r) return std::unexpected(std::move(r.error()));
  // A help or version request can only have come from the file. Acting on it would make
  // every run print help, so it is dropped.
  if (second.special) {
    VLK_DEBUG("vlk::flags::parse", "ignoring a help or version request from the configuration file");
    second.special.reset();
  }
  if (hooks.configure) hooks.configure(second);
  return second;
}

}  // namespace vlk::flags
