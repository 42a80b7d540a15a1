// The per-input search routines: one sink for the display path, one search of a path or
// a reader, and the outcome read back. The engine and printer kinds are chosen by one
// variant dispatch per haystack; inside an arm every call is direct.
#pragma once

#include <string_view>
#include <type_traits>
#include <variant>

#include "base/error.h"
#include "core/engine_matcher.h"
#include "core/flags/make_printer.h"
#include "core/search_outcome.h"
#include "searcher/searcher.h"

namespace vlk {

namespace detail {

template <class Sink>
SearchOutcome outcome_from(const Sink& sink) {
  return SearchOutcome{sink.has_match(), sink.stats()};
}

}  // namespace detail

// Searches the open file `fd`, shown as `path`, with one matcher (not a variant). When the
// search fails, `matched_before_error` says whether the haystack counted as matched up to
// the failure (a broken pipe after the first printed match still ends a run as matched).
// `known` is the file's information when the open already took it.
template <class M, class W>
base::Result<SearchOutcome> search_file(const M& matcher, quenn_searcher::Searcher& searcher,
                                        flags::OutputPrinter<W>& printer, std::string_view path,
                                        int fd, bool& matched_before_error,
                                        const platform::FileInfo* known = nullptr) {
  return std::visit(
      [&](auto& p) -> base::Result<SearchOutcome> {
        auto sink = p.sink_for_path(matcher, path);
        if (auto r = searcher.search_file(matcher, fd, path, sink, known); !r) {
          matched_before_error = sink.has_match();
          return std::unexpected(std::move(r.error()));
        }
        return detail::outcome_from(sink);
      },
      printer);
}

// Searches what `reader` yields; `path` only labels the output.
template <class W, class R>
base::Result<SearchOutcome> search_reader(const EngineMatcher& engine, quenn_searcher::Searcher& searcher,
                                          flags::OutputPrinter<W>& printer, std::string_view path, R& reader,
                                          bool& matched_before_error) {
  return std::visit(
      [&](const auto& matcher, auto& p) -> base::Result<SearchOutcome> {
        auto sink = p.sink_for_path(matcher, path);
        if (auto r = searcher.search_reader(matcher, reader, sink); !r) {
          matched_before_error = sink.has_match();
          return std::unexpected(std::move(r.error()));
        }
        return detail::outcome_from(sink);
      },
      engine, printer);
}

}  // namespace vlk
