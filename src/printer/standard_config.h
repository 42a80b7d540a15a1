// The standard printer's settings and their builder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "printer/color.h"
#include "printer/hyperlink.h"

namespace quenn_printer {

using SharedBytes = std::shared_ptr<const std::string>;

// Moves the string into a const holder, so copies of the pointer share one set of bytes that none
// of them can change. The result is non-null even for an empty string.
inline SharedBytes shared_bytes(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// With nothing set, paths are on and every other switch is off. Copying the struct copies the
// byte-string pointers, not their bytes.
struct StandardPrinterConfig {
  OutputColors colors;  // all empty
  SharedHyperlinkSettings hyperlink = no_hyperlinks();
  bool stats = false;
  bool heading = false;
  bool with_filename = true;
  bool only_matching = false;
  bool line_per_match = false;
  bool line_per_match_first_only = false;
  SharedBytes replacement;  // null: no replacement
  std::optional<uint64_t> max_columns;
  bool max_columns_preview = false;
  bool column = false;
  bool byte_offset = false;
  bool trim = false;
  SharedBytes file_separator;  // null: none
  SharedBytes context_separator = shared_bytes("--");
  SharedBytes field_match_separator = shared_bytes(":");
  SharedBytes field_context_separator = shared_bytes("-");
  std::optional<uint8_t> path_separator;
  std::optional<uint8_t> path_end_byte;
};

template <class W>
class StandardPrinter;

// Collects settings; the byte-string settings go into new shared holders, which every
// printer built (and cloned) from here shares.
class StandardPrinterBuilder {
 public:
  // Setters return the builder itself for chaining, as in column(true).byte_offset(true); calling
  // one twice keeps the last value.
  StandardPrinterBuilder& colors(OutputColors v) { c_.colors = v; return *this; }
  StandardPrinterBuilder& hyperlink(SharedHyperlinkSettings v) { c_.hyperlink = std::move(v); return *this; }
  StandardPrinterBuilder& stats(bool v) { c_.stats = v; return *this; }
  StandardPrinterBuilder& heading(bool v) { c_.heading = v; return *this; }
  StandardPrinterBuilder& with_filename(bool v) { c_.with_filename = v; return *this; }
  StandardPrinterBuilder& only_matching(bool v) { c_.only_matching = v; return *this; }
  StandardPrinterBuilder& line_per_match(bool v) { c_.line_per_match = v; return *this; }
  StandardPrinterBuilder& line_per_match_first_only(bool v) { c_.line_per_match_first_only = v; return *this; }
  StandardPrinterBuilder& replacement(std::optional<std::string> v) { c_.replacement = holder(std::move(v)); return *this; }
  StandardPrinterBuilder& max_columns(std::optional<uint64_t> v) { c_.max_columns = v; return *this; }
  StandardPrinterBuilder& max_columns_preview(bool v) { c_.max_columns_preview = v; return *this; }
  StandardPrinterBuilder& column(bool v) { c_.column = v; return *this; }
  StandardPrinterBuilder& byte_offset(bool v) { c_.byte_offset = v; return *this; }
  StandardPrinterBuilder& trim(bool v) { c_.trim = v; return *this; }
  StandardPrinterBuilder& file_separator(std::optional<std::string> v) { c_.file_separator = holder(std::move(v)); return *this; }
  StandardPrinterBuilder& context_separator(std::optional<std::string> v) { c_.context_separator = holder(std::move(v)); return *this; }
  // Takes a plain string, so unlike context_separator this setting cannot be made null; an empty
  // string gives an empty holder.
  StandardPrinterBuilder& field_match_separator(std::string v) { c_.field_match_separator = shared_bytes(std::move(v)); return *this; }
  StandardPrinterBuilder& field_context_separator(std::string v) { c_.field_context_separator = shared_bytes(std::move(v)); return *this; }
  StandardPrinterBuilder& path_separator(std::optional<uint8_t> v) { c_.path_separator = v; return *this; }
  StandardPrinterBuilder& path_end_byte(std::optional<uint8_t> v) { c_.path_end_byte = v; return *this; }

  const StandardPrinterConfig& config() const { return c_; }

  // Leaves the builder unchanged, so it can build again. A setter called later swaps in a new
  // holder instead of writing into the shared bytes, so holders already handed out keep their
  // contents. StandardPrinter is only declared above; its definition must be visible where this is
  // instantiated.
  template <class W>
  StandardPrinter<W> build(W writer) const {
    return StandardPrinter<W>(c_, std::move(writer));
  }

 private:
  // Keeps "no value" apart from "empty value": nullopt becomes a null pointer, while an empty
  // string becomes a non-null holder of zero bytes. So context_separator(std::nullopt) clears the
  // default "--", and replacement("") still leaves a non-null replacement.
  static SharedBytes holder(std::optional<std::string> v) { return v ? shared_bytes(std::move(*v)) : nullptr; }
  StandardPrinterConfig c_;
};

}  // namespace quenn_printer
