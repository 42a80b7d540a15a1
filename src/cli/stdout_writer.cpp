// Buffered standard output.
#include "cli/stdout_writer.h"

#include "platform/file.h"
#include "platform/system.h"

namespace quenn_cli {

bool color_choice_enabled(ColorChoice choice) {
  switch (choice) {
    case ColorChoice::Never: return false;
    case ColorChoice::Always:
    case ColorChoice::AlwaysAnsi: return true;
    case ColorChoice::Auto: {
      if (platform::env_var("NO_COLOR")) return false;
      auto term = platform::env_var("TERM");
      return !(term && *term == "dumb");
    }
  }
  return false;
}

StdoutWriter::StdoutWriter(Buffering buffering, ColorChoice choice, int fd)
    : buffering_(buffering), choice_(choice), color_(color_choice_enabled(choice)), fd_(fd) {
  if (buffering_ == Buffering::Block) buf_.reserve(kBlockSize);
}

StdoutWriter::StdoutWriter(StdoutWriter&& o) noexcept
    : buffering_(o.buffering_), choice_(o.choice_), color_(o.color_), fd_(o.fd_), buf_(std::move(o.buf_)) {
  o.fd_ = -1;
}

StdoutWriter::~StdoutWriter() {
  if (fd_ >= 0) (void)flush();
}

base::Result<void> StdoutWriter::write(std::string_view bytes) {
  if (buffering_ == Buffering::Line) {
    std::size_t nl = bytes.rfind('\n');
    if (nl == std::string_view::npos) {
      buf_.append(bytes);
      return {};
    }
    if (buf_.empty()) {
      if (auto r = platform::write_all(fd_, bytes.substr(0, nl + 1)); !r) return r;
    } else {
      buf_.append(bytes.substr(0, nl + 1));
      auto r = platform::write_all(fd_, buf_);
      buf_.clear();
      if (!r) return r;
    }
    buf_.append(bytes.substr(nl + 1));
    return {};
  }
  if (buf_.size() + bytes.size() > kBlockSize) {
    if (auto r = flush(); !r) return r;
    if (bytes.size() >= kBlockSize) return platform::write_all(fd_, bytes);
  }
  buf_.append(bytes);
  return {};
}

base::Result<void> StdoutWriter::flush() {
  if (buf_.empty()) return {};
  auto r = platform::write_all(fd_, buf_);
  buf_.clear();
  return r;
}

StdoutWriter stdout_line_buffered(ColorChoice choice) {
  return StdoutWriter(StdoutWriter::Buffering::Line, choice);
}

StdoutWriter stdout_block_buffered(ColorChoice choice) {
  return StdoutWriter(StdoutWriter::Buffering::Block, choice);
}

}  // namespace quenn_cli
