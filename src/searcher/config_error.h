// SearcherConfigError: why a search cannot run with its settings, or why an encoding
// label was refused; it leaves a search as an I/O error.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "encoding/encoding.h"
#include "matcher/line_terminator.h"

namespace quenn_searcher {

class SearcherConfigError {
 public:
  enum class Kind { SearchUnavailable, MismatchedLineTerminators, UnknownEncoding };

  // The heap limit is 0 and memory maps are off: no strategy can run.
  static SearcherConfigError search_unavailable() { return SearcherConfigError(Kind::SearchUnavailable); }
  // The matcher declares a line terminator other than the searcher's.
  static SearcherConfigError mismatched_line_terminators(quenn_matcher::LineTerminator matcher,
                                                         quenn_matcher::LineTerminator searcher) {
    SearcherConfigError e(Kind::MismatchedLineTerminators);
    e.matcher_ = matcher;
    e.searcher_ = searcher;
    return e;
  }
  // The label names no encoding; `label` is copied.
  static SearcherConfigError unknown_encoding(std::string_view label) {
    SearcherConfigError e(Kind::UnknownEncoding);
    e.label_.assign(label);
    return e;
  }
  // The encoding component's refusal of a label.
  static SearcherConfigError unknown_encoding(const encoding::UnknownEncodingLabel& refused) {
    return unknown_encoding(refused.label());
  }

  Kind kind() const { return kind_; }
  quenn_matcher::LineTerminator matcher() const { return matcher_; }
  quenn_matcher::LineTerminator searcher() const { return searcher_; }
  // The label bytes as given.
  const std::string& label() const { return label_; }

  // "quenn config error: ..."
  std::string display() const;
  // The structural form, e.g. UnknownEncoding { label: [102, 111, 111] }.
  std::string debug() const;

 private:
  explicit SearcherConfigError(Kind kind) : kind_(kind) {}
  Kind kind_;
  quenn_matcher::LineTerminator matcher_;
  quenn_matcher::LineTerminator searcher_;
  std::string label_;
};

// An I/O error whose text is exactly the configuration error's display text.
base::Error config_error_to_io_error(SearcherConfigError error);

}  // namespace quenn_searcher
