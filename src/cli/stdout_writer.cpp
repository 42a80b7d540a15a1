// Buffered standard output with colours and hyperlinks as escape sequences.
#include "cli/stdout_writer.h"

#include <mutex>

#include "base/messages.h"
#include "platform/file.h"

namespace quenn_cli {

namespace {

// Standard output is written under its lock, so that messages from other threads never
// land inside what one write passes on.
base::Result<void> write_locked(int fd, std::string_view bytes) {
  std::lock_guard guard(base::stdout_lock());
  return platform::write_all(fd, bytes);
}

}  // namespace

StdoutWriter::StdoutWriter(Buffering buffering, ColorChoice choice, int fd, char record_end)
    : buffering_(buffering),
      choice_(choice),
      ansi_(base::color_choice_uses_ansi(choice)),
      fd_(fd),
      record_end_(record_end) {
  // Only block mode allocates this, so a null block_ is how write() and flush() recognise line
  // mode. The bytes start uninitialised, and nothing past block_len_ is ever passed on.
  if (buffering_ == Buffering::Block) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
}

StdoutWriter::StdoutWriter(StdoutWriter&& o) noexcept
    : buffering_(o.buffering_),
      choice_(o.choice_),
      ansi_(o.ansi_),
      fd_(o.fd_),
      record_end_(o.record_end_),
      block_(std::move(o.block_)),
      block_len_(o.block_len_),
      buf_(std::move(o.buf_)),
      failure_(std::move(o.failure_)) {
  // With fd_ at -1 the destructor of the moved-from writer skips its flush, so held bytes go out
  // once, from the new owner. scratch_ is not moved because each use rebuilds it.
  o.fd_ = -1;
  o.block_len_ = 0;
}

StdoutWriter::~StdoutWriter() {
  // The descriptor is flushed but not closed: it stays the caller's.
  if (fd_ >= 0) (void)flush();
}

base::Result<void> StdoutWriter::emit(std::string_view bytes) {
  if (failure_) return std::unexpected(*failure_);
  auto r = write_locked(fd_, bytes);
  // Unreadable bytes say nothing of standard output.
  if (!r && !platform::is_lost_bytes(r.error())) failure_ = r.error();
  return r;
}

// Gives npos when no record ends in `bytes`. With a NUL record_end, "ee\0fo\nur\0five" gives 8, so
// put() passes on nine bytes and keeps "five".
std::size_t StdoutWriter::last_record_end(std::string_view bytes) const {
  if (record_end_ == '\n') return bytes.rfind('\n');
  const char ends[2] = {'\n', record_end_};
  return bytes.find_last_of(std::string_view(ends, 2));
}

base::Result<void> StdoutWriter::put(std::string_view bytes) {
  auto lost = [] { return std::unexpected(platform::lost_bytes_error()); };
  if (buffering_ == Buffering::Line) {
    // Looking for the line end reads every byte: a lost page shows here, before any of
    // them is kept or written.
    const std::size_t nl = last_record_end(bytes);
    if (platform::map_read_lost()) return lost();
    // Appends `part`, unless copying it met a lost page: then nothing of it is kept.
    auto keep = [&](std::string_view part) {
      const std::size_t before = buf_.size();
      buf_.append(part);
      if (!platform::map_read_lost()) return true;
      buf_.resize(before);
      return false;
    };
    if (nl == std::string_view::npos) return keep(bytes) ? base::Result<void>{} : lost();
    base::Result<void> r;
    // With nothing held, finished lines go out straight from the caller's bytes. Otherwise they
    // are joined to the held start first, so that one emit() under one lock carries the whole
    // line.
    if (buf_.empty()) {
      r = emit(bytes.substr(0, nl + 1));
    } else {
      if (!keep(bytes.substr(0, nl + 1))) return lost();
      r = emit(buf_);
      buf_.clear();
    }
    if (!r) return r;
    return keep(bytes.substr(nl + 1)) ? base::Result<void>{} : lost();
  }
  // With 8001 bytes held, 500 more would make 8501, over 8192: the 8001 go out first, which keeps
  // the order, and the 500 are then copied in.
  if (block_len_ + bytes.size() > kBlockSize) {
    if (auto r = flush(); !r) return r;
    if (bytes.size() >= kBlockSize) {
      if (platform::map_read_lost()) return lost();
      return emit(bytes);
    }
  }
  // The copy itself may touch a lost page, so the check follows it. block_len_ grows only after
  // that, leaving refused bytes outside the buffer's contents, to be overwritten by the next
  // write.
  if (!bytes.empty()) std::memcpy(block_.get() + block_len_, bytes.data(), bytes.size());
  if (platform::map_read_lost()) return lost();
  block_len_ += bytes.size();
  return {};
}

base::Result<std::size_t> StdoutWriter::write_slow(std::string_view bytes) {
  if (auto r = put(bytes); !r) return std::unexpected(std::move(r.error()));
  return bytes.size();
}

base::Result<void> StdoutWriter::flush() {
  if (block_) {
    if (block_len_ == 0) return {};
    auto r = emit(std::string_view(block_.get(), block_len_));
    // Reset even when emit() failed: those bytes are dropped, not retried by a later flush or the
    // destructor.
    block_len_ = 0;
    return r;
  }
  if (buf_.empty()) return {};
  auto r = emit(buf_);
  buf_.clear();
  return r;
}

base::Result<void> StdoutWriter::set_color_ansi(const base::ColorStyle& style) {
  // Escapes take the same path through put() as text, so they keep their place among buffered
  // bytes.
  scratch_.clear();
  base::append_ansi_style(scratch_, style);
  return put(scratch_);
}

base::Result<void> StdoutWriter::reset_ansi() { return put(base::kAnsiReset); }

base::Result<void> StdoutWriter::set_hyperlink_ansi(std::optional<std::string_view> uri) {
  scratch_.clear();
  base::append_ansi_hyperlink(scratch_, uri);
  return put(scratch_);
}

StdoutWriter stdout_line_buffered(ColorChoice choice, char record_end) {
  return StdoutWriter(StdoutWriter::Buffering::Line, choice, 1, record_end);
}

StdoutWriter stdout_block_buffered(ColorChoice choice) {
  // record_end keeps its default, as block mode never looks for record ends.
  return StdoutWriter(StdoutWriter::Buffering::Block, choice);
}

}  // namespace quenn_cli
