// The Searcher's construction, copies and binary-detection setting.
#include "searcher/searcher.h"

namespace quenn_searcher {

namespace {

LineBufferConfig line_buffer_config(const SearcherConfig& c, uint64_t capacity) {
  LineBufferConfig lb;
  lb.capacity = capacity;
  // The driver never sets a heap limit; the line buffer follows it when one is set.
  lb.growth_limit = c.allocation_limit;
  lb.binary_detection = c.binary_detection;
  lb.line_term = c.line_term_byte();
  return lb;
}

LineBuffer make_line_buffer(const LineBufferConfig& config) {
  auto buf = LineBuffer::create(config);
  if (!buf) base::fatal(base::str_cat("cannot allocate the line buffer: ", buf.error().display()));
  return std::move(*buf);
}

DecoderSettings decoder_settings_for(const SearcherConfig& c) {
  DecoderSettings d;
  d.encoding = c.encoding;
  d.pass_utf8_unchanged = true;
  d.bom_replaces_encoding = true;
  d.remove_bom = c.detect_bom;
  d.sniff_bom = c.detect_bom;
  return d;
}

}  // namespace

Searcher SearcherBuilder::build() const {
  SearcherConfig c = config_;
  if (c.passthru) {
    c.before_context = 0;
    c.after_context = 0;
  }
  return Searcher(c, make_line_buffer(line_buffer_config(c, kDefaultBufferCapacity)));
}

Searcher::Searcher(const SearcherConfig& config, LineBuffer line_buffer)
    : config_(config),
      decoder_settings_(decoder_settings_for(config)),
      decode_buffer_(std::vector<char>(kDecodeBufferSize)),
      line_buffer_(std::move(line_buffer)),
      multi_line_buffer_(HeapBuffer()) {}

Searcher::Searcher(const Searcher& o)
    : config_(o.config_),
      decoder_settings_(o.decoder_settings_),
      decode_buffer_(o.decode_buffer_),
      // The copy's line buffer is as large as the original grew; what it holds between
      // searches is never read, so its bytes need not follow.
      line_buffer_(make_line_buffer([&] {
        auto orig = o.line_buffer_.borrow();
        LineBufferConfig lb = orig->config();
        lb.capacity = std::max<uint64_t>(lb.capacity, orig->storage_size());
        return lb;
      }())),
      multi_line_buffer_(o.multi_line_buffer_) {}

void Searcher::set_binary_detection(BinaryDetection detection) {
  config_.binary_detection = detection;
  line_buffer_.borrow_mut()->set_binary_detection(detection);
}

std::string Searcher::debug_path(std::optional<std::string_view> path) {
  if (!path) return "None";
  return base::str_cat("Some(", base::debug_bytes(*path), ")");
}

}  // namespace quenn_searcher
