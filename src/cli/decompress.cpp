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

// Every rule glob has the form "*" followed by literal text; "*" crosses directory
// separators, so such a glob matches exactly the paths that end with that text.
// TODO(globset): compile the globs into a glob set once that component exists, so that
// any glob is accepted here.
bool suffix_of_glob(std::string_view glob, std::string& suffix) {
  if (glob.size() < 2 || glob[0] != '*') return false;
  std::string_view rest = glob.substr(1);
  if (rest.find_first_of("*?[]{}\\!") != std::string_view::npos) return false;
  suffix = rest;
  return true;
}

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
  VLK_ASSERT(!command_line.empty(), "a decompression rule needs a program");
  auto program = find_program_on_path(command_line[0]);
  if (!program) {
    VLK_DEBUG(kTarget, program.error().display());
    return *this;
  }
  command_line.erase(command_line.begin());
  rules_.push_back(DecompressionCommand{std::move(glob), std::move(*program), std::move(command_line)});
  return *this;
}

base::Result<DecompressionRules> DecompressionRulesBuilder::build() const {
  DecompressionRules rules;
  for (const auto& r : rules_) {
    std::string suffix;
    if (!suffix_of_glob(r.glob, suffix))
      return std::unexpected(base::Error::msg("unsupported decompression glob '" + r.glob + "'"));
    rules.suffixes_.push_back(std::move(suffix));
  }
  rules.rules_ = rules_;
  return rules;
}

const DecompressionCommand* DecompressionRules::rule_for(std::string_view path) const {
  for (std::size_t i = rules_.size(); i-- > 0;) {
    if (path.ends_with(suffixes_[i])) return &rules_[i];
  }
  return nullptr;
}

bool DecompressionRules::matches(std::string_view path) const { return rule_for(path) != nullptr; }

DecompressingReaderBuilder::DecompressingReaderBuilder() {
  auto rules = DecompressionRulesBuilder::with_defaults().build();
  VLK_ASSERT(rules.has_value(), "built-in matching rules should always compile");
  rules_ = std::move(*rules);
}

base::Result<DecompressingReader> DecompressingReaderBuilder::build(const std::string& path) const {
  if (const DecompressionCommand* rule = rules_.rule_for(path)) {
    Command cmd;
    cmd.program = rule->program;
    cmd.args = rule->arguments;
    cmd.args.push_back(path_argument(path));
    auto reader = process_.build(cmd);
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
  return platform::read_some(std::get<platform::UniqueFd>(source_).get(), buf);
}

base::Result<void> DecompressingReader::close() {
  if (auto* p = std::get_if<ProcessReader>(&source_)) return p->close();
  return {};
}

}  // namespace quenn_cli
