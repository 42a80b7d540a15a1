// Test support for the printers: feeds a sink the events of a small input, the way the
// searcher would, and records what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "printer/util.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace quenn_printer::testing {

using quenn_matcher::testing::SubstringMatcher;
using quenn_matcher::testing::SubstringMatcherConfig;
using quenn_searcher::BinaryDetection;
using quenn_searcher::SearcherView;

inline SubstringMatcher needles(std::vector<std::string> n, std::vector<std::string> group_names = {}) {
  SubstringMatcherConfig c;
  c.needles = std::move(n);
  c.group_names = std::move(group_names);
  return SubstringMatcher(std::move(c));
}

// One event of a search. Lines are numbered from 1; a match event may cover several lines.
struct Ev {
  enum Kind { Match, Context, Break, Binary } kind;
  uint64_t first = 0;  // line, or the offset for Binary
  uint64_t last = 0;   // 0: the same as first
  quenn_searcher::ContextKind context_kind = quenn_searcher::ContextKind::Before;
};

inline Ev m(uint64_t line, uint64_t last = 0) { return Ev{Ev::Match, line, last}; }
inline Ev c(uint64_t line) { return Ev{Ev::Context, line, 0}; }
inline Ev brk() { return Ev{Ev::Break}; }
inline Ev bin(uint64_t offset) { return Ev{Ev::Binary, offset}; }

struct Input {
  std::string text;
  std::vector<Ev> events;
  uint64_t byte_count = 0;  // 0: the text's length
};

inline std::vector<Match> lines_of(std::string_view text, uint8_t term) {
  std::vector<Match> out;
  quenn_searcher::LineStepper st(term, 0, text.size());
  while (auto l = st.next_in(text)) out.push_back(*l);
  return out;
}

// Runs one input through `sink`; false when an event asked to stop (the rest is skipped,
// as the searcher would). Errors fail the test.
template <class Sink>
bool feed(Sink& sink, const SearcherView& view, const Input& in, bool line_numbers = true) {
  const auto lines = lines_of(in.text, view.line_terminator.byte());
  auto fail = [](const quenn_searcher::SinkResult& r) {
    if (r.is_error()) ADD_FAILURE() << r.error().display();
    return !r.is_go_on();
  };
  bool stopped = false;
  if (fail(sink.on_search_start(view))) return false;
  std::optional<uint64_t> binary;
  for (const Ev& e : in.events) {
    quenn_searcher::SinkResult r = quenn_searcher::SinkResult::go_on();
    switch (e.kind) {
      case Ev::Match: {
        uint64_t last = e.last ? e.last : e.first;
        quenn_searcher::LineMatch lm;
        lm.buffer = in.text;
        lm.lines_range = Match(lines.at(e.first - 1).start(), lines.at(last - 1).end());
        lm.lines = std::string_view(in.text).substr(lm.lines_range.start(), lm.lines_range.len());
        lm.absolute_offset = lm.lines_range.start();
        lm.line_terminator = view.line_terminator;
        if (line_numbers) lm.line_number = e.first;
        r = sink.on_match(view, lm);
        break;
      }
      case Ev::Context: {
        quenn_searcher::ContextLine cl;
        Match l = lines.at(e.first - 1);
        cl.lines = std::string_view(in.text).substr(l.start(), l.len());
        cl.absolute_offset = l.start();
        cl.kind = e.context_kind;
        if (line_numbers) cl.line_number = e.first;
        r = sink.on_context(view, cl);
        break;
      }
      case Ev::Break:
        r = sink.on_context_break(view);
        break;
      case Ev::Binary:
        binary = e.first;
        r = sink.on_binary_data(view, e.first);
        break;
    }
    if (fail(r)) {
      stopped = true;
      break;
    }
  }
  quenn_searcher::SearchEnd end;
  end.binary_offset = binary;
  end.byte_count = in.byte_count ? in.byte_count : in.text.size();
  auto r = sink.on_search_end(view, end);
  if (!r) ADD_FAILURE() << r.error().display();
  return !stopped;
}

inline SearcherView searcher_view(LineTerminator term = LineTerminator()) {
  SearcherView v;
  v.line_terminator = term;
  v.line_number = true;
  return v;
}

}  // namespace quenn_printer::testing
