// Haystacks and the walk-result filter.
#include "core/haystack.h"

#include "base/bytes.h"
#include "base/log.h"
#include "base/messages.h"
#include "platform/file.h"

namespace vlk {

namespace {
// Decides which walk results become haystacks and how their paths are shown.
// build_from_walk_result turns errors into notices, keeps what the user named and regular files,
// and drops the rest. Dropped entries that are not directories leave a debug line with their type
// and metadata.
constexpr std::string_view kTarget = "vlk::haystack";

std::string_view file_type_name(std::optional<platform::FileType> t) {
  if (!t) return "None";
  switch (*t) {
    case platform::FileType::Regular: return "Some(File)";
    case platform::FileType::Directory: return "Some(Dir)";
    case platform::FileType::Symlink: return "Some(Symlink)";
    case platform::FileType::Fifo: return "Some(Fifo)";
    case platform::FileType::Socket: return "Some(Socket)";
    case platform::FileType::CharDevice: return "Some(CharDevice)";
    case platform::FileType::BlockDevice: return "Some(BlockDevice)";
    case platform::FileType::Unknown: break;
  }
  return "Some(Unknown)";
}
}  // namespace

// Only "/" separates components: "\" is a byte of a name like any other.
std::string_view strip_dot_slash(std::string_view path) {
  if (path.size() < 2 || path[0] != '.' || path[1] != '/') return path;
  // Starting at the first slash, the loop skips the whole run of them: ".//src/main.c" gives i = 3
  // and "src/main.c", while "./" gives an empty view.
  std::size_t i = 1;
  while (i < path.size() && path[i] == '/') ++i;
  return path.substr(i);
}

std::string_view Haystack::path() const {
  if (is_stdin()) return "<stdin>";
  std::string_view p = entry_.path();
  return omit_dot_slash_ ? strip_dot_slash(p) : p;
}

bool Haystack::is_dir() const {
  auto t = entry_.file_type();
  if (!t) return false;
  if (*t == platform::FileType::Directory && !entry_.is_symlink()) return true;
  // For a link the answer comes from stat, and a failed stat means "not a directory"; at depth 0
  // such an entry then counts as explicit and is kept.
  if (entry_.path_is_symlink()) {
    auto info = entry_.stat(true);
    return info && info->is_dir();
  }
  return false;
}

bool Haystack::is_file() const {
  auto t = entry_.file_type();
  // On this platform "neither directory nor link" leaves devices, pipes and sockets,
  // which a walk must not hand to a search: only regular files count.
  return t && *t == platform::FileType::Regular;
}

std::optional<Haystack> HaystackBuilder::build_from_walk_result(ignore::WalkResult result) const {
  if (!result) {
    base::error_notice(result.error().display());
    return std::nullopt;
  }
  Haystack h(std::move(*result), omit_dot_slash_);
  // An entry can carry an error and still be usable, so this reports it and goes on.
  if (const auto& err = h.entry().error()) base::ignore_notice(err->display());
  // Tested before the type, so that a pipe named by the user is kept while one met deeper in the
  // walk is dropped.
  if (h.is_explicit()) return h;
  if (h.is_file()) return h;
  // Checking the level here spares the metadata lookup when nothing would be logged.
  if (!h.is_dir() && base::log_enabled(base::LogLevel::Debug)) {
    std::string meta;
    if (auto m = h.entry().metadata()) {
      meta = "Ok(Metadata { file_type: ";
      meta += file_type_name(m->type);
      meta += ", len: " + std::to_string(m->size) + " })";
    } else {
      meta = "Err(" + m.error().debug() + ")";
    }
    VLK_DEBUG(kTarget, "ignoring ", h.path(),
              ": failed to pass haystack filter: file type: ", file_type_name(h.entry().file_type()),
              ", metadata: ", meta);
  }
  return std::nullopt;
}

}  // namespace vlk
