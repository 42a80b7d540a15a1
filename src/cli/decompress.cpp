// Decompression rules and the decompressing reader.
#include "cli/decompress.h"

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/log.h"
#include "cli/program_path.h"
#include "platform/file.h"

namespace quenn_cli {

namespace {

constexpr std::string_view kTarget = "quenn_cli::decompress";

// Builds the text for the log message only. It shows the path as given, not as changed by
// path_argument(), so it should not be used to run anything.
std::string command_debug(const DecompressionCommand& rule,
                          const std::string& path) {
  std::string out = base::debug_bytes(rule.program);
  for (const auto& a : rule.arguments) out += " " + base::debug_bytes(a);
  out += " " + base::debug_bytes(path);
  return out;
}

}  // namespace

DecompressionRulesBuilder DecompressionRulesBuilder::with_defaults() {
  DecompressionRulesBuilder b;
  // The -c option sends the result to standard output, where the reader picks it up; without it
  // gzip, for one, would replace the file on disk.
  b.add_rule("*.gz", {"gzip", "-d", "-c"});
  b.add_rule("*.tgz", {"gzip", "-d", "-c"});
  b.add_rule("*.bz2", {"bzip2", "-d", "-c"});
  b.add_rule("*.tbz2", {"bzip2", "-d", "-c"});
  b.add_rule("*.xz", {"xz", "-d", "-c"});
  b.add_rule("*.txz", {"xz", "-d", "-c"});
  b.add_rule("*.lz4", {"lz4", "-d", "-c"});
  b.add_rule("*.lzma", {"xz", "--format=lzma", "-d", "-c"});
  b.add_rule("*.br", {"brotli", "-d", "-c"});
  b.add_rule("*.zst", {"zstd", "-q", "-d", "-c"});
  b.add_rule("*.zstd", {"zstd", "-q", "-d", "-c"});
  b.add_rule("*.Z", {"uncompress", "-c"});
  return b;
}

DecompressionRulesBuilder& DecompressionRulesBuilder::add_rule(std::string glob,
                                                               std::vector<std::string> command_line) {
  // Must come before command_line[0] is read. The command line holds the program first, then its
  // arguments.
  VLK_ASSERT(!command_line.empty(), "a decompression rule needs a program");
  auto program = find_program_on_path(command_line[0]);
  // A missing program is logged, not returned as an error. Files that only this rule would match
  // are then read as they are.
  if (!program) {
    VLK_DEBUG(kTarget, program.error().display());
    return *this;
  }
  // Leaves just the arguments: {"gzip", "-d", "-c"} becomes {"-d", "-c"}.
  command_line.erase(command_line.begin());
  rules_.push_back(DecompressionCommand{std::move(glob), std::move(*program), std::move(command_line)});
  return *this;
}

// Adds one glob per rule in the same order, so that a glob's index is also its rule's index. A
// glob that fails to parse therefore fails the whole build; skipping it would shift the later
// indices. The rules are copied, which leaves the builder usable.
base::Result<DecompressionRules> DecompressionRulesBuilder::build() const {
  globset::GlobSetBuilder set;
  for (const auto& r : rules_) {
    auto glob = globset::parse_glob(r.glob);
    if (!glob) return std::unexpected(base::Error::msg(glob.error().display()));
    set.add(std::move(*glob));
  }
  auto globs = set.build();
  if (!globs) return std::unexpected(base::Error::msg(globs.error().display()));
  DecompressionRules rules;
  rules.rules_ = rules_;
  rules.globs_ = std::move(*globs);
  return rules;
}

const DecompressionCommand* DecompressionRules::rule_for(std::string_view path) const {
  std::vector<std::size_t> hits = globs_.which_match(path);
  if (hits.empty()) return nullptr;
  // Relies on the hits being in ascending order: with hits 2 and 5, rule 5 is returned. The
  // pointer refers into rules_ and lives no longer than this object's rules.
  return &rules_[hits.back()];  // the rule added last wins
}

bool DecompressionRules::matches(std::string_view path) const { return globs_.is_match(path); }

DecompressingReaderBuilder::DecompressingReaderBuilder() {
  auto rules = DecompressionRulesBuilder::with_defaults().build();
  // Programs missing from PATH only shorten the list, so a failure here means that a built-in glob
  // is bad.
  VLK_ASSERT(rules.has_value(), "built-in matching rules should always compile");
  rules_ = std::move(*rules);
}

base::Result<DecompressingReader> DecompressingReaderBuilder::build(const std::string& path) const {
  if (const DecompressionCommand* rule = rules_.rule_for(path)) {
    Command cmd;
    cmd.program = rule->program;
    cmd.args = rule->arguments;
    // The file goes last, after the rule's own arguments.
    cmd.args.push_back(path_argument(path));
    auto reader = process_.build(cmd);
    // Only a failed start falls through to opening the file. Once the process runs, the results of
    // its read() and close() are passed on to the caller.
    if (reader) return DecompressingReader(std::move(*reader));
    VLK_DEBUG(kTarget, path, ": error spawning command '", command_debug(*rule, path),
              "': ", reader.error().display(), " (falling back to uncompressed reader)");
  }
  auto fd = platform::open_read(path);
  if (!fd) return std::unexpected(fd.error());
  return DecompressingReader(std::move(*fd));
}

base::Result<std::size_t> DecompressingReader::read(std::span<char> buf) {
  if (auto* p = std::get_if<ProcessReader>(&source_)) return p->read(buf);
  auto n = platform::read_some(std::get<platform::UniqueFd>(source_).get(), buf);
  // A short read counts as drained: 100 bytes into a 4096-byte buffer sets the flag. A read that
  // exactly fills the buffer does not, even at the end of the file; the next one returns 0 and
  // does. A failed read clears it.
  file_drained_ = n && *n < buf.size();
  return n;
}

bool DecompressingReader::drained() const {
  if (auto* p = std::get_if<ProcessReader>(&source_)) return p->drained();
  return file_drained_;
}

// For a plain file this does nothing and reports success; the descriptor stays with the UniqueFd
// in source_.
base::Result<void> DecompressingReader::close() {
  if (auto* p = std::get_if<ProcessReader>(&source_)) return p->close();
  return {};
}

}  // namespace quenn_cli
