// The path printer: bare paths, one per entry, optionally coloured and hyperlinked, for
// the listing of files that would be searched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printer/color.h"
#include "printer/counting_writer.h"
#include "printer/hyperlink.h"
#include "printer/util.h"

namespace quenn_printer {

// Writes one path per call, followed by a terminator byte, through a counting writer. A path that
// needs neither colour nor another separator goes straight out, while the others pass through a
// PrintablePath, which supplies both the displayed text and the link target. The builder gathers
// the settings and hands a copy to each printer it builds.
struct PathPrinterConfig {
  OutputColors colors;
  SharedHyperlinkSettings hyperlink = no_hyperlinks();
  std::optional<uint8_t> path_separator;
  uint8_t terminator = '\n';
};

template <ColorWriter W>
class PathPrinter {
 public:
  PathPrinter(PathPrinterConfig config, W writer) : config_(std::move(config)), wtr_(std::move(writer)) {}

  // One path and the terminator byte.
  base::Result<void> write(std::string_view path) {
    const char term = static_cast<char>(config_.terminator);
    const bool plain = !wtr_.supports_color();
    if (plain && (!config_.path_separator || *config_.path_separator == '/')) {
      // Nothing changes the path: it is written without a copy.
      PRINTER_TRY(wtr_.write_all(path));
      return wtr_.write_all(std::string_view(&term, 1));
    }
    PrintablePath p(config_.path_separator, path);
    if (plain) {
      PRINTER_TRY(wtr_.write_all(p.display()));
      return wtr_.write_all(std::string_view(&term, 1));
    }
    bool opened = false;
    // The shown text and the link target come from the same PrintablePath but can differ: with
    // separator '!', a/b is shown as a!b while its link still ends in /a/b. A path without a link
    // target is written all the same, just unlinked.
    if (!config_.hyperlink->format.empty() && wtr_.supports_hyperlinks()) {
      if (const HyperlinkPath* hp = p.hyperlink_path()) {
        interpolate_hyperlink(*config_.hyperlink, *hp, std::nullopt, std::nullopt, uri_);
        PRINTER_TRY(wtr_.set_hyperlink(std::string_view(uri_)));
        opened = true;
      }
    }
    PRINTER_TRY(wtr_.set_color(config_.colors.path));
    PRINTER_TRY(wtr_.write_all(p.display()));
    PRINTER_TRY(wtr_.reset());
    // The link is closed before the terminator goes out, so the newline or NUL stays outside the
    // linked text.
    if (opened) PRINTER_TRY(wtr_.set_hyperlink(std::nullopt));
    return wtr_.write_all(std::string_view(&term, 1));
  }

  W& writer() { return wtr_.get(); }

 private:
  PathPrinterConfig config_;
  CountingWriter<W> wtr_;
  std::string uri_;
};

class PathPrinterBuilder {
 public:
  PathPrinterBuilder& colors(OutputColors v) { c_.colors = v; return *this; }
  PathPrinterBuilder& hyperlink(SharedHyperlinkSettings v) { c_.hyperlink = std::move(v); return *this; }
  PathPrinterBuilder& path_separator(std::optional<uint8_t> v) { c_.path_separator = v; return *this; }
  PathPrinterBuilder& terminator(uint8_t v) { c_.terminator = v; return *this; }

  // The settings are copied and the builder is left as it was, so one builder can make several
  // printers.
  template <ColorWriter W>
  PathPrinter<W> build(W writer) const {
    return PathPrinter<W>(c_, std::move(writer));
  }

 private:
  PathPrinterConfig c_;
};

}  // namespace quenn_printer
