// The glob regex adapter on PCRE2 (8-bit code units, JIT when available).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "globset/regex_adapter.h"

#include <pcre2.h>

#include <algorithm>
#include <cctype>

#include "base/str_cat.h"

namespace globset {

struct Regex::Impl {
  pcre2_code* code = nullptr;
  ~Impl() { pcre2_code_free(code); }
};

namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

// One small match block per thread serves every is_match call.
pcre2_match_data* thread_match_data() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
      pcre2_match_data_create(1, nullptr));
  return md.get();
}

struct MatchContextDeleter {
  void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};

// Backtracking is cut short early; such haystacks go to the automaton matcher, whose time
// is linear in the haystack, so that no glob can make matching slow or wrong.
constexpr uint32_t kBacktrackLimit = 100000;

pcre2_match_context* thread_match_context() {
  thread_local std::unique_ptr<pcre2_match_context, MatchContextDeleter> ctx([] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, kBacktrackLimit);
    return c;
  }());
  return ctx.get();
}

bool is_limit_error(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

bool automaton_match(const pcre2_code* code, std::string_view haystack) {
  thread_local std::vector<int> workspace(4096);
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
      pcre2_match_data_create(1, nullptr));
  for (;;) {
    int rc = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(haystack.data()),
                             haystack.size(), 0, PCRE2_DFA_SHORTEST, md.get(), nullptr,
                             workspace.data(), workspace.size());
    if (rc == PCRE2_ERROR_DFA_WSSIZE && workspace.size() < (1u << 24)) {
      workspace.resize(workspace.size() * 4);
      continue;
    }
    return rc >= 0;
  }
}

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return base::str_cat("regex error ", code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

constexpr std::size_t kChunk = 64;

}  // namespace

std::string to_engine_syntax(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  std::size_t i = 0;
  bool in_class = false;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      out.append(p.substr(i, 2));
      i += 2;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out += c;
      ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      ++i;
      // A leading "]" (after an optional "^") is a member, not the end.
      if (i < p.size() && p[i] == '^') out += p[i++];
      if (i < p.size() && p[i] == ']') out += p[i++];
      continue;
    }
    if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
      std::size_t j = i + 2;
      std::string flags;
      while (j < p.size() && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-')) {
        if (p[j] != 'u') flags += p[j];
        ++j;
      }
      if (j < p.size() && (p[j] == ')' || p[j] == ':') && j > i + 2) {
        while (!flags.empty() && flags.back() == '-') flags.pop_back();
        if (flags.empty()) {
          if (p[j] == ':') out += "(?:";
        } else {
          out += "(?";
          out += flags;
          out += p[j];
        }
        i = j + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
  std::string text = to_engine_syntax(pattern);
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &err, &offset, nullptr);
  if (code == nullptr) return std::unexpected(error_text(err));
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter serves
  auto impl = std::make_shared<Impl>();
  impl->code = code;
  Regex r;
  r.impl_ = std::move(impl);
  return r;
}

bool Regex::is_match(std::string_view haystack) const {
  int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(),
                       0, 0, thread_match_data(), thread_match_context());
  if (is_limit_error(rc)) return automaton_match(impl_->code, haystack);
  return rc >= 0;
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find_group(std::string_view haystack,
                                                                     unsigned group) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
      pcre2_match_data_create_from_pattern(impl_->code, nullptr));
  int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(),
                       0, 0, md.get(), nullptr);
  if (rc < 0 || group >= pcre2_get_ovector_count(md.get())) return std::nullopt;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  if (ov[2 * group] == PCRE2_UNSET) return std::nullopt;
  return std::make_pair(static_cast<std::size_t>(ov[2 * group]),
                        static_cast<std::size_t>(ov[2 * group + 1]));
}

std::expected<RegexSet, std::string> RegexSet::compile(const std::vector<std::string>& patterns) {
  RegexSet set;
  for (const std::string& p : patterns) {
    auto r = Regex::compile(p);
    if (!r) return std::unexpected(std::move(r.error()));
    set.patterns_.push_back(std::move(*r));
  }
  // One combined pass per chunk rejects most haystacks before any single pattern runs.
  for (std::size_t b = 0; b < patterns.size(); b += kChunk) {
    Chunk chunk;
    chunk.begin = b;
    chunk.end = std::min(patterns.size(), b + kChunk);
    if (chunk.end - chunk.begin > 1) {
      std::string all;
      for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
        if (i != chunk.begin) all += '|';
        all += "(?:";
        all += patterns[i];
        all += ')';
      }
      if (auto r = Regex::compile(all)) chunk.combined = std::move(*r);
    }
    set.chunks_.push_back(std::move(chunk));
  }
  return set;
}

bool RegexSet::is_match(std::string_view haystack) const {
  for (const Chunk& c : chunks_) {
    if (c.combined) {
      if (c.combined->is_match(haystack)) return true;
      continue;
    }
    for (std::size_t i = c.begin; i < c.end; ++i)
      if (patterns_[i].is_match(haystack)) return true;
  }
  return false;
}

void RegexSet::which_match(std::string_view haystack, std::vector<std::size_t>& out) const {
  for (const Chunk& c : chunks_) {
    if (c.combined && !c.combined->is_match(haystack)) continue;
    for (std::size_t i = c.begin; i < c.end; ++i)
      if (patterns_[i].is_match(haystack)) out.push_back(i);
  }
}

MultiLiteral::MultiLiteral(std::vector<std::string> literals) : literals_(std::move(literals)) {}

}  // namespace globset
