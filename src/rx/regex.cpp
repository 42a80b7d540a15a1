// Strategy selection and the searches of the compiled regex.
#include "rx/regex.h"

#include <cstring>

#include "rx/byte_ranks.h"
#include "rx/cache_pool.h"
#include "rx/literal_plan.h"
#include "rx/nfa_compiler.h"
#include "rx/regex_prefix.h"
#include "rx/regex_program.h"
#include "rx/utf8.h"

namespace rx {

// Compiles a tree into a shared, immutable program and runs searches on it with mutable caches
// borrowed from a pool. Compilation either finds that literal searchers alone suffice or builds
// automata, with an optional literal prefilter and required byte. A core search first rejects
// spans lacking that byte, then tries the run scan and the lazy DFAs, and falls back to the PikeVM
// or the backtracker when the DFAs are absent or give up. Capture searches use the DFAs to locate
// the match and a slower engine to fill the groups.
std::unique_ptr<RegexCache> Program::new_cache() const {
  auto c = std::make_unique<RegexCache>();
  if (pikevm) pikevm->init_cache(c->pike);
  if (dfa_forward) dfa_forward->init_cache(c->forward);
  if (dfa_reverse) dfa_reverse->init_cache(c->reverse);
  c->slots.assign(2 * group_count, Captures::kNone);
  return c;
}

namespace {
// The ASCII members of C when the tree is C{n,} (greedy, captures around it allowed) for a
// class C of single characters.
std::optional<std::array<bool, 128>> run_class_of(const Hir& tree, uint32_t& min) {
  const Hir* h = &tree;
  while (h->kind() == HirKind::Capture) h = &h->capture().sub;
  if (h->kind() != HirKind::Repetition) return std::nullopt;
  const Repetition& rep = h->repetition();
  // A lazy or bounded repetition may stop before its run does, so the run scan, which takes the
  // whole run, would give the wrong end.
  if (!rep.greedy || rep.max) return std::nullopt;
  min = rep.min;
  const Hir& c = rep.sub;
  std::array<bool, 128> members{};
  if (c.kind() == HirKind::Bytes) {
    for (const auto& r : c.bytes().ranges())
      for (uint32_t b = r.lo; b <= r.hi && b < 128; ++b) members[b] = true;
  } else if (c.kind() == HirKind::Codepoints) {
    for (const auto& r : c.codepoints().ranges())
      for (uint32_t b = r.lo; b <= r.hi && b < 128; ++b) members[b] = true;
  } else if (c.kind() == HirKind::Literal && c.literal().size() == 1) {
    const auto b = static_cast<uint8_t>(c.literal()[0]);
    // A byte of 128 or more leaves the table empty; the scan hands such bytes to the DFAs anyway.
    if (b < 128) members[b] = true;
  } else {
    return std::nullopt;
  }
  return members;
}

// The program of a literal plan: the searchers alone.
std::expected<void, CompileError> use_literals(Program& prog, const LiteralPlan& plan, const RegexConfig& config) {
  if (plan.bytes > config.size_limit)
    return std::unexpected(CompileError::size_limit(config.size_limit));
  prog.strategy = Program::Strategy::Literals;
  // The frequency of a large set is estimated from a sample of its literals.
  constexpr size_t kSample = 256;
  double f = 0;
  size_t n = 0;
  if (!plan.run.empty()) {
    prog.literals.emplace(plan.run, plan.bounds);
    f = prefilter::ClassRun(plan.run).frequency();
  } else if (plan.units) {
    prog.literals.emplace(*plan.units, plan.bounds, kByteFrequencyRank);
    std::string first;
    for (const auto& lit : plan.units->literals()) {
      first.clear();
      // The first encoding of every unit stands for the whole literal in the estimate.
      for (uint32_t u : lit) first += plan.units->units()[u][0];
      f += literal_frequency(first);
      if (++n == kSample) break;
    }
    // Scales the sample up to the whole set: for 1000 literals, the sum over 256 is multiplied by
    // 1000 / 256, about 3.9. The max keeps an empty set from dividing by zero.
    f *= static_cast<double>(plan.units->size()) / std::max<size_t>(n, 1);
  } else {
    prog.literals.emplace(plan.plain, kByteFrequencyRank, plan.bounds);
    for (std::string_view lit : plan.plain) {
      f += literal_frequency(lit);
      if (++n == kSample) break;
    }
    f *= static_cast<double>(plan.plain.size()) / std::max<size_t>(n, 1);
  }
  // The sum can exceed 1 when literals are many or common, so it is capped to stay a frequency.
  prog.prefilter_frequency = std::min(1.0, f);
  return {};
}

}  // namespace

Regex::Regex(std::shared_ptr<const Program> program)
    : program_(std::move(program)), pool_(std::make_unique<CachePool>(program_.get())) {}
// A copy shares the compiled program but starts with a pool of its own, so copies never contend
// for caches.
Regex::Regex(const Regex& other) : Regex(other.program_) {}
Regex& Regex::operator=(const Regex& other) {
  if (this != &other) {
    program_ = other.program_;
    // Caches are set up for one particular program, so the pool is replaced along with it.
    pool_ = std::make_unique<CachePool>(program_.get());
  }
  return *this;
}
// The pool points at the program by address. Moving the shared pointer leaves the program where it
// is, so that address stays good.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::expected<Regex, CompileError> Regex::compile(const Hir& tree, const RegexConfig& config) {
  auto prog = std::make_shared<Program>();
  prog->config = config;
  prog->names = capture_names(tree);
  prog->group_count = prog->names.empty() ? 1 : prog->names.size();
  prog->may_be_empty = tree.properties().min_len == 0;
  prog->skip_split_empty = config.utf8_empty && prog->may_be_empty;

  // A set of literals needs no automaton but the searchers': its size is its literals'.
  std::optional<LiteralPlan> plan;
  if (config.use_prefilter) plan = tree.is_fail() ? LiteralPlan{} : plan_literals(tree, config.line_terminator);
  if (plan) {
    if (auto ok = use_literals(*prog, *plan, config); !ok) return std::unexpected(ok.error());
    return Regex(std::shared_ptr<const Program>(std::move(prog)));
  }

  NfaCompileOptions nopt;
  nopt.size_limit = config.size_limit;
  nopt.line_terminator = config.line_terminator;
  // The size limit counts the program of the pattern, the forward one that every
  // configuration builds. The reverse program, which only finds where a match starts for
  // the DFAs, is built when it fits within the same limit; when it does not (reversed UTF-8
  // classes share less), the search goes without the DFAs, so whether a pattern compiles
  // never depends on which searches are configured. A tree too big (a repetition of a large
  // class, a huge list) is refused before anything is built.
  if (nfa_size_lower_bound(tree, nopt) > nopt.size_limit)
    return std::unexpected(CompileError::size_limit(config.size_limit));
  auto fwd = compile_nfa(tree, nopt);
  if (!fwd) return std::unexpected(fwd.error());
  prog->forward = std::move(*fwd);
  if (config.use_prefilter) {
    if (auto lits = prefix_literals(tree)) {
      prog->literals.emplace(*lits, kByteFrequencyRank);
      double f = 0;
      for (const auto& lit : *lits) f += literal_frequency(lit);
      prog->prefilter_frequency = std::min(1.0, f);
    }
  }
  if (config.use_prefilter) prog->required = required_byte(tree);
  prog->pikevm.emplace(&prog->forward);
  if (config.use_backtrack) prog->backtrack.emplace(&prog->forward);
  std::optional<Nfa> rev;
  if (config.use_dfa) {
    NfaCompileOptions ropt = nopt;
    ropt.reverse = true;
    if (nfa_size_lower_bound(tree, ropt) <= ropt.size_limit) {
      auto built = compile_nfa(tree, ropt);
      if (built) {
        rev = std::move(*built);
      } else if (built.error().kind != CompileError::Kind::SizeLimit) {
        return std::unexpected(built.error());
      }
    }
  }
  if (rev) {
    prog->reverse = std::move(*rev);
    prog->dfa_forward.emplace(&prog->forward, LazyDfa::Semantics::LeftmostFirst, config.dfa_size_limit / 2,
                             prog->literals.has_value());
    prog->dfa_reverse.emplace(&prog->reverse, LazyDfa::Semantics::All, config.dfa_size_limit / 2);
    prog->run_class = run_class_of(tree, prog->run_min);
  }
  prog->strategy = Program::Strategy::Core;
  return Regex(std::shared_ptr<const Program>(std::move(prog)));
}

std::expected<Regex, CompileError> Regex::compile_literals(const LiteralPlan& plan, const RegexConfig& config) {
  auto prog = std::make_shared<Program>();
  prog->config = config;
  prog->names.resize(1);
  prog->group_count = 1;
  prog->skip_split_empty = config.utf8_empty;
  if (auto ok = use_literals(*prog, plan, config); !ok) return std::unexpected(ok.error());
  return Regex(std::shared_ptr<const Program>(std::move(prog)));
}

size_t Regex::group_count() const { return program_->group_count; }

std::optional<size_t> Regex::group_index(std::string_view name) const {
  for (size_t i = 0; i < program_->names.size(); ++i)
    if (program_->names[i] && *program_->names[i] == name) return i;
  return std::nullopt;
}

// An index out of range and a group without a name both give an empty view. The view points into
// the shared program and stays valid while some regex holds it.
std::string_view Regex::group_name(size_t index) const {
  if (index < program_->names.size() && program_->names[index]) return *program_->names[index];
  return {};
}

bool Regex::can_match_empty() const { return program_->may_be_empty; }

bool Regex::is_accelerated() const {
  return program_->strategy == Program::Strategy::Literals || program_->literals.has_value();
}

// Without a prefilter nothing is skipped, which 1.0 expresses: every position is a candidate.
double Regex::prefilter_frequency() const { return program_->literals ? program_->prefilter_frequency : 1.0; }

std::string_view Regex::strategy_name() const {
  return program_->strategy == Program::Strategy::Literals ? "literals" : "core";
}

namespace {
// The searches subtract start from end and index the haystack without further checks, so this must
// hold before any of them runs.
bool valid(const Input& in) { return in.start <= in.end && in.end <= in.haystack.size(); }

// Whether the span lacks a byte every match contains. Iterating over matches stays linear:
// the byte found lies inside the next match, so the next search starts past it.
bool lacks_required(const Program& p, const Input& in) {
  if (!p.required) return false;
  return std::memchr(in.haystack.data() + in.start, *p.required, in.end - in.start) == nullptr;
}

std::optional<prefilter::LiteralMatch> literal_search(const Program& p, const Input& in) {
  // An anchored search may match at the start only and must not skip ahead.
  if (in.anchored) return p.literals->find_anchored(in.haystack, in.start, in.end);
  return p.literals->find(in.haystack, in.start, in.end);
}

const prefilter::LiteralSearcher* prefilter_of(const Program& p) { return p.literals ? &*p.literals : nullptr; }

// The leftmost-first match of a run regex over ASCII bytes. None when a non-ASCII byte
// turns up first: then `resume` is where the DFAs take over (no match starts before it).
std::optional<std::optional<Match>> run_find(const Program& p, const Input& in, size_t& resume) {
  const auto* hay = reinterpret_cast<const uint8_t*>(in.haystack.data());
  const auto& members = *p.run_class;
  const size_t end = in.end;
  size_t i = in.start;
  while (true) {
    // With a minimum of zero the empty match at the current position counts, so non-members must
    // not be skipped.
    if (p.run_min > 0)
      while (i < end && hay[i] < 128 && !members[hay[i]]) ++i;
    const size_t s = i;
    while (i < end && hay[i] < 128 && members[hay[i]]) ++i;
    if (i < end && hay[i] >= 128) {
      // The run may go on through the non-ASCII character, so the DFAs must start at the beginning
      // of the run: for [a-z]+ on "12abé" that is 2, not 4.
      resume = s;
      return std::nullopt;
    }
    // The run ends at an ASCII non-member or at the end; a shorter one holds no match.
    if (i - s >= p.run_min) return std::optional<Match>(Match{s, i, 0});
    if (i == end) return std::optional<Match>();
  }
}

// The leftmost-first match by the DFAs; none when they gave up (the caller falls back).
std::optional<std::optional<Match>> dfa_find(const Program& p, RegexCache& c, const Input& input) {
  Input in = input;
  if (p.run_class && !in.anchored) {
    // The scan reads the untouched input and moves only the copy's start, so the DFAs below resume
    // where it stopped.
    if (auto m = run_find(p, input, in.start)) return m;
  }
  auto fwd = p.dfa_forward->search_forward(c.forward, in, prefilter_of(p));
  // An empty outer optional means the DFAs gave up; a full one holding nothing means there is
  // certainly no match.
  if (fwd.outcome == LazyDfa::Outcome::Quit) return std::nullopt;
  if (fwd.outcome == LazyDfa::Outcome::NoMatch) return std::optional<Match>();
  // The start of an anchored match is known, so the reverse pass is not needed.
  if (in.anchored) return std::optional<Match>(Match{in.start, fwd.pos, 0});
  if (p.run_class) {
    // An ASCII byte is a whole character: a non-member one bounds the run, and so the match.
    const auto* hay = reinterpret_cast<const uint8_t*>(in.haystack.data());
    const auto& members = *p.run_class;
    // Walks back from the end over ASCII members. For [a-z]{3,} on "é abc!" the forward end is 6
    // and the walk stops at 3, after the space, which saves the reverse search. A non-ASCII byte
    // before the run leaves the question to the reverse DFA.
    size_t s = fwd.pos;
    while (s > in.start && hay[s - 1] < 128 && members[hay[s - 1]]) --s;
    if (s == in.start || hay[s - 1] < 128) return std::optional<Match>(Match{s, fwd.pos, 0});
  }
  // The whole haystack is passed with a narrower span, so assertions at the edges can still see
  // the bytes around them. Anchoring ties the reverse search to the end just found.
  Input rin(in.haystack, in.start, fwd.pos);
  rin.anchored = true;
  auto rev = p.dfa_reverse->search_reverse(c.reverse, rin);
  // Covers giving up as well; the caller then searches again with the PikeVM.
  if (rev.outcome != LazyDfa::Outcome::Match) return std::nullopt;
  return std::optional<Match>(Match{rev.pos, fwd.pos, 0});
}

// Slots past which a capture search that the DFAs could not narrow is narrowed first.
constexpr size_t kManySlots = 64;

std::optional<Match> pike_find(const Program& p, RegexCache& c, const Input& in) {
  // Two slots ask for the bounds of the whole match only, sparing the engine the other groups.
  size_t slots[2];
  auto hm = p.pikevm->search(c.pike, in, slots, 2, prefilter_of(p));
  if (!hm) return std::nullopt;
  return Match{slots[0], slots[1], hm->pattern};
}

std::optional<Match> find_once(const Program& p, CachePool& pool, const Input& input) {
  if (!valid(input)) return std::nullopt;
  if (p.strategy == Program::Strategy::Literals) {
    auto m = literal_search(p, input);
    if (!m) return std::nullopt;
    return Match{m->start, m->end, 0};
  }
  if (lacks_required(p, input)) return std::nullopt;
  auto cache = pool.get();
  if (p.dfa_forward) {
    if (auto m = dfa_find(p, *cache, input)) return *m;
  }
  return pike_find(p, *cache, input);
}

std::optional<size_t> find_end_once(const Program& p, CachePool& pool, const Input& input) {
  if (!valid(input)) return std::nullopt;
  if (p.strategy == Program::Strategy::Literals) {
    auto m = literal_search(p, input);
    if (!m) return std::nullopt;
    return m->end;
  }
  if (lacks_required(p, input)) return std::nullopt;
  Input in = input;
  if (p.run_class && p.dfa_forward && !in.anchored) {
    if (auto m = run_find(p, input, in.start)) return *m ? std::optional<size_t>((*m)->end) : std::nullopt;
  }
  auto cache = pool.get();
  if (p.dfa_forward) {
    auto fwd = p.dfa_forward->search_forward(cache->forward, in, prefilter_of(p));
    if (fwd.outcome == LazyDfa::Outcome::Match) return fwd.pos;
    if (fwd.outcome == LazyDfa::Outcome::NoMatch) return std::nullopt;
  }
  auto hm = p.pikevm->search(cache->pike, input, nullptr, 0, prefilter_of(p));
  if (!hm) return std::nullopt;
  return hm->end;
}

bool captures_once(const Program& p, CachePool& pool, const Input& input, Captures& caps) {
  caps.clear();
  if (!valid(input)) return false;
  if (p.strategy == Program::Strategy::Literals) {
    auto m = literal_search(p, input);
    if (!m) return false;
    caps.slots()[0] = m->start;
    caps.slots()[1] = m->end;
    caps.set_pattern(0);
    return true;
  }
  if (lacks_required(p, input)) return false;
  auto cache = pool.get();
  auto& slots = caps.slots();
  std::optional<HalfMatch> hm;
  std::optional<std::optional<Match>> located;
  if (p.dfa_forward) located = dfa_find(p, *cache, input);
  // With many groups, threads that started at different places each carry slots of their
  // own: the simulation finds the span first, with the two slots of the whole match, and
  // only one start then runs with every slot.
  if (!located && slots.size() > kManySlots && !(p.backtrack && p.backtrack->can_search(input)))
    located = pike_find(p, *cache, input);
  if (located && !*located) return false;
  if (located) {
    // Only the groups are left to find, in the exact span of the match.
    Input exact(input.haystack, (*located)->start, (*located)->end);
    exact.anchored = true;
    if (p.backtrack && p.backtrack->can_search(exact)) {
      hm = p.backtrack->search(cache->backtrack, exact, slots.data(), slots.size());
    } else {
      hm = p.pikevm->search(cache->pike, exact, slots.data(), slots.size());
    }
  } else if (p.backtrack && p.backtrack->can_search(input)) {
    hm = p.backtrack->search(cache->backtrack, input, slots.data(), slots.size());
  } else {
    hm = p.pikevm->search(cache->pike, input, slots.data(), slots.size(), prefilter_of(p));
  }
  if (!hm) {
    caps.clear();
    return false;
  }
  caps.set_pattern(hm->pattern);
  return true;
}


// Passes over empty matches that split a character: the search resumes one byte past
// each, which stays linear since every retry starts further on.
template <class Find>
std::optional<Match> past_splits(const Input& input, std::optional<Match> m, Find&& find) {
  Input in = input;
  while (m && m->start == m->end && splits_utf8(in.haystack, m->start)) {
    if (in.anchored || m->start >= in.end) return std::nullopt;
    in.start = m->start + 1;
    m = find(in);
  }
  return m;
}

}  // namespace

std::optional<Match> Regex::find(const Input& input) const {
  const Program& p = *program_;
  std::optional<Match> m = find_once(p, *pool_, input);
  if (!p.skip_split_empty) return m;
  return past_splits(input, m, [&](const Input& in) { return find_once(p, *pool_, in); });
}

std::optional<size_t> Regex::find_end(const Input& input) const {
  const Program& p = *program_;
  std::optional<size_t> end = find_end_once(p, *pool_, input);
  // A match end inside a character can only be an empty match's: the whole match says
  // where the next one that counts ends.
  if (!end || !p.skip_split_empty || !splits_utf8(input.haystack, *end)) return end;
  Input in = input;
  in.earliest = false;
  std::optional<Match> m = find(in);
  if (!m) return std::nullopt;
  return m->end;
}

std::optional<EndHit> Regex::find_end_hit(const Input& input) const {
  // A literal search finds the start with the end, so the whole match costs no more.
  if (program_->strategy == Program::Strategy::Literals) {
    std::optional<Match> m = find(input);
    return m ? std::optional<EndHit>(EndHit{m->end, m->start}) : std::nullopt;
  }
  std::optional<size_t> end = find_end(input);
  return end ? std::optional<EndHit>(EndHit{*end, std::nullopt}) : std::nullopt;
}

size_t Regex::start_of(const Input& input, size_t end) const {
  const Program& p = *program_;
  if (p.strategy == Program::Strategy::Core && p.dfa_reverse && !input.anchored && valid(input) &&
      input.start <= end && end <= input.end) {
    // As the full search finds it: the leftmost start of a match that ends there.
    auto cache = pool_->get();
    Input rin(input.haystack, input.start, end);
    rin.anchored = true;
    auto rev = p.dfa_reverse->search_reverse(cache->reverse, rin);
    if (rev.outcome == LazyDfa::Outcome::Match) return rev.pos;
  }
  // The match that ends there exists, so the full search finds it, unless the bytes
  // changed between the two searches (a file rewritten under its map): then no start
  // past the end is given.
  std::optional<Match> m = find(input);
  return m && m->start <= end ? m->start : end;
}

bool Regex::is_match(const Input& input) const {
  Input in = input;
  // Lets the engines stop at the first sign of a match, since its exact end is not reported.
  in.earliest = true;
  return find_end(in).has_value();
}

bool Regex::captures(const Input& input, Captures& caps) const {
  if (caps.group_count() != group_count()) caps = new_captures();
  const Program& p = *program_;
  if (!captures_once(p, *pool_, input, caps)) return false;
  if (!p.skip_split_empty) return true;
  std::optional<Match> m = past_splits(input, caps.get(0), [&](const Input& in) {
    return captures_once(p, *pool_, in, caps) ? caps.get(0) : std::nullopt;
  });
  if (!m) caps.clear();
  return m.has_value();
}

}  // namespace rx
