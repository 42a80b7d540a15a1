// The output interface of the printers and the byte-counting wrapper each printer owns.
#pragma once

#include <cerrno>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/color.h"
#include "base/error.h"

namespace quenn_printer {

// What printers need of a writer: bytes (a write may accept only part of them), styles,
// hyperlinks and the two capability queries. base::ColorStream and base::ColorBuffer are
// the two forms.
template <class W>
concept ColorWriter = requires(W& w, const W& cw, std::string_view bytes, const base::ColorStyle& style,
                               std::optional<std::string_view> uri) {
  { w.write(bytes) } -> std::same_as<base::Result<std::size_t>>;
  { w.set_color(style) } -> std::same_as<base::Result<void>>;
  { w.reset() } -> std::same_as<base::Result<void>>;
  { w.set_hyperlink(uri) } -> std::same_as<base::Result<void>>;
  { cw.supports_color() } -> std::convertible_to<bool>;
  { cw.supports_hyperlinks() } -> std::convertible_to<bool>;
};

// Forwards everything to the wrapped writer and counts the text bytes it accepts; escape
// sequences are never counted.
template <ColorWriter W>
class CountingWriter {
 public:
  explicit CountingWriter(W writer) : w_(std::move(writer)) {}

  base::Result<void> write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      auto n = w_.write(bytes);
      if (!n) {
        if (n.error().io_errno() == EINTR) continue;
        return std::unexpected(std::move(n.error()));
      }
      if (*n == 0) return std::unexpected(base::Error::msg("failed to write whole buffer"));
      count_ += *n;
      bytes.remove_prefix(*n);
    }
    return {};
  }
  base::Result<void> set_color(const base::ColorStyle& style) { return w_.set_color(style); }
  base::Result<void> reset() { return w_.reset(); }
  base::Result<void> set_hyperlink(std::optional<std::string_view> uri) { return w_.set_hyperlink(uri); }
  bool supports_color() const { return w_.supports_color(); }
  bool supports_hyperlinks() const { return w_.supports_hyperlinks(); }

  // Bytes of the current input, and of all inputs before it.
  uint64_t count() const { return count_; }
  uint64_t grand_total() const { return grand_total_; }
  void close_input() {
    grand_total_ += count_;
    count_ = 0;
  }

  W& get() { return w_; }
  const W& get() const { return w_; }

 private:
  W w_;
  uint64_t count_ = 0;
  uint64_t grand_total_ = 0;
};

}  // namespace quenn_printer
