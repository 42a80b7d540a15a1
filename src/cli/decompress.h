// Decompression: file-name rules that map compressed files to the programs that
// decompress them to stdout, and a reader that runs the right one or reads the file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "cli/process.h"
#include "globset/glob_set.h"
#include "platform/fd.h"

namespace quenn_cli {

struct DecompressionCommand {
  std::string glob;
  std::string program;  // resolved on PATH
  std::vector<std::string> arguments;
};

class DecompressionRules {
 public:
  // True when some rule's glob matches the path.
  bool matches(std::string_view path) const;
  // The last rule whose glob matches the path, or null.
  const DecompressionCommand* rule_for(std::string_view path) const;
  const std::vector<DecompressionCommand>& rules() const { return rules_; }

 private:
  friend class DecompressionRulesBuilder;
  std::vector<DecompressionCommand> rules_;
  globset::GlobSet globs_;  // glob i belongs to rule i
};

class DecompressionRulesBuilder {
 public:
  // The twelve built-in rules, each kept only when its program is found on PATH.
  static DecompressionRulesBuilder with_defaults();
  // Resolves the program on PATH; a program that is not found leaves the rule out.
  DecompressionRulesBuilder& add_rule(std::string glob, std::vector<std::string> command_line);
  base::Result<DecompressionRules> build() const;

 private:
  std::vector<DecompressionCommand> rules_;
};

class DecompressingReader {
 public:
  base::Result<std::size_t> read(std::span<char> buf);
  // The last read took all the source had so far.
  bool drained() const;
  base::Result<void> close();
  bool is_process() const { return std::holds_alternative<ProcessReader>(source_); }

 private:
  friend class DecompressingReaderBuilder;
  explicit DecompressingReader(ProcessReader p) : source_(std::move(p)) {}
  explicit DecompressingReader(platform::UniqueFd f) : source_(std::move(f)) {}
  std::variant<ProcessReader, platform::UniqueFd> source_;
  bool file_drained_ = false;
};

class DecompressingReaderBuilder {
 public:
  // The built-in rules and a process builder whose stderr thread the caller may turn on.
  DecompressingReaderBuilder();
  explicit DecompressingReaderBuilder(DecompressionRules rules) : rules_(std::move(rules)) {}

  ProcessReaderBuilder& process_builder() { return process_; }
  const DecompressionRules& rules() const { return rules_; }

  // Runs the command of the last matching rule on the path, or opens the file when no
  // rule matches or the command cannot be started.
  base::Result<DecompressingReader> build(const std::string& path) const;

 private:
  DecompressionRules rules_;
  ProcessReaderBuilder process_;
};

}  // namespace quenn_cli
