// SearchRunner: the per-thread object that searches one haystack, choosing the input
// (standard input, a preprocessor's output, a decompression command's output, or the
// file) and the binary detection; and its builder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/log.h"
#include "base/out_of_memory.h"
#include "cli/decompress.h"
#include "cli/process.h"
#include "core/engine_matcher.h"
#include "core/flags/make_printer.h"
#include "core/haystack.h"
#include "core/search_outcome.h"
#include "core/search_routines.h"
#include "ignore/overrides.h"
#include "platform/file.h"
#include "searcher/binary_detection.h"
#include "searcher/searcher.h"

namespace vlk {

struct SearchRunnerConfig {
  std::optional<std::string> preprocessor;  // resolved on PATH
  ignore::OverrideMatcher pre_globs;
  bool search_zip = false;
  quenn_searcher::BinaryDetection explicit_binary_detection;
  quenn_searcher::BinaryDetection walked_binary_detection;
};

// Standard input as a reader; a closed or invalid handle reads as the end.
class StdinReader {
 public:
  base::Result<std::size_t> read(std::span<char> buf);
  // The last read took all there was: a pipe or terminal may bring more later.
  bool drained() const { return drained_; }

 private:
  bool drained_ = false;
};

// Only one haystack can be standard input, but its search must not interleave with another
// thread's read of it.
std::mutex& stdin_lock();

// `"program" "argument"` as a command is shown in messages.
std::string command_debug(const quenn_cli::Command& command);

// Whether the preprocessor applies to a path under the --pre-glob rules.
bool preprocessor_applies(const SearchRunnerConfig& config, std::string_view path);

template <class W>
class SearchRunner {
 public:
  using Printer = flags::OutputPrinter<W>;

  SearchRunner(SearchRunnerConfig config, std::shared_ptr<const quenn_cli::DecompressingReaderBuilder> decomp,
               EngineMatcher matcher, quenn_searcher::Searcher searcher, Printer printer)
      : config_(std::move(config)),
        decomp_(std::move(decomp)),
        matcher_(std::move(matcher)),
        searcher_(std::move(searcher)),
        printer_(std::move(printer)) {
    pre_builder_.stderr_thread(true);
  }
  SearchRunner(const SearchRunner&) = default;
  SearchRunner(SearchRunner&&) noexcept = default;

  // Memory running out during the search is an error of this haystack; out_of_memory()
  // then tells the caller to stop, since what a search left half done cannot be trusted.
  base::Result<SearchOutcome> search_haystack(const Haystack& haystack);
  bool out_of_memory() const { return out_of_memory_; }

  W& writer() {
    return std::visit([](auto& p) -> W& { return p.writer(); }, printer_);
  }
  const SearchRunnerConfig& config() const { return config_; }
  // After a failed search: whether the haystack had counted as matched before it failed.
  bool matched_before_error() const { return matched_before_error_; }

 private:
  base::Result<SearchOutcome> search_unguarded(const Haystack& haystack);
  base::Result<SearchOutcome> search_with_preprocessor(const Haystack& haystack);
  base::Result<SearchOutcome> search_decompressed(std::string_view path);

  SearchRunnerConfig config_;
  quenn_cli::ProcessReaderBuilder pre_builder_;
  std::shared_ptr<const quenn_cli::DecompressingReaderBuilder> decomp_;
  EngineMatcher matcher_;
  quenn_searcher::Searcher searcher_;
  Printer printer_;
  bool matched_before_error_ = false;
  bool out_of_memory_ = false;
};

class SearchRunnerBuilder {
 public:
  // Locates the program on PATH; none clears it.
  base::Result<void> set_preprocessor(const std::optional<std::string>& program);
  SearchRunnerBuilder& pre_globs(ignore::OverrideMatcher m) {
    config_.pre_globs = std::move(m);
    return *this;
  }
  SearchRunnerBuilder& search_zip(bool yes) {
    config_.search_zip = yes;
    return *this;
  }
  SearchRunnerBuilder& explicit_binary_detection(quenn_searcher::BinaryDetection d) {
    config_.explicit_binary_detection = d;
    return *this;
  }
  SearchRunnerBuilder& walked_binary_detection(quenn_searcher::BinaryDetection d) {
    config_.walked_binary_detection = d;
    return *this;
  }

  // With -z the decompression programs are looked up on PATH here.
  template <class W>
  SearchRunner<W> build(EngineMatcher matcher, quenn_searcher::Searcher searcher,
                        flags::OutputPrinter<W> printer) const {
    std::shared_ptr<const quenn_cli::DecompressingReaderBuilder> decomp;
    if (config_.search_zip) {
      auto b = std::make_shared<quenn_cli::DecompressingReaderBuilder>();
      b->process_builder().stderr_thread(true);
      decomp = std::move(b);
    }
    return SearchRunner<W>(config_, std::move(decomp), std::move(matcher), std::move(searcher), std::move(printer));
  }

 private:
  SearchRunnerConfig config_;
};

// The runner of a run: the preprocessor look-up and the input rules from the arguments.
template <class W>
base::Result<SearchRunner<W>> make_search_runner(const flags::HighLevelArgs& args, EngineMatcher matcher,
                                                 quenn_searcher::Searcher searcher, flags::OutputPrinter<W> printer) {
  SearchRunnerBuilder b;
  if (auto r = b.set_preprocessor(args.pre); !r) return std::unexpected(std::move(r.error()));
  b.pre_globs(args.pre_globs)
      .search_zip(args.search_zip)
      .explicit_binary_detection(args.explicit_binary_detection)
      .walked_binary_detection(args.walked_binary_detection);
  return b.build<W>(std::move(matcher), std::move(searcher), std::move(printer));
}

// ---- search_haystack ----

template <class W>
base::Result<SearchOutcome> SearchRunner<W>::search_haystack(const Haystack& haystack) {
  return base::unless_out_of_memory([&] { return search_unguarded(haystack); }, [&] {
    out_of_memory_ = true;
    return base::out_of_memory_error();
  });
}

template <class W>
base::Result<SearchOutcome> SearchRunner<W>::search_unguarded(const Haystack& haystack) {
  const auto detection =
      haystack.is_explicit() ? config_.explicit_binary_detection : config_.walked_binary_detection;
  const std::string_view path = haystack.path();
  VLK_TRACE("vlk::search", path, ": binary detection: ", detection.debug());
  searcher_.set_binary_detection(detection);
  matched_before_error_ = false;

  if (haystack.is_stdin()) {
    std::lock_guard lock(stdin_lock());
    StdinReader reader;
    return vlk::search_reader(matcher_, searcher_, printer_, path, reader, matched_before_error_);
  }
  if (preprocessor_applies(config_, path)) return search_with_preprocessor(haystack);
  if (decomp_ && decomp_->rules().matches(path)) return search_decompressed(path);
  // Opened through the walker's directory by name; an open error comes before any output.
  std::optional<platform::FileInfo> info;
  auto file = haystack.entry().open_read(&info);
  if (!file) return std::unexpected(std::move(file.error()));
  return std::visit(
      [&](const auto& m) {
        return vlk::search_file(m, searcher_, printer_, path, file->get(), matched_before_error_,
                                info ? &*info : nullptr);
      },
      matcher_);
}

template <class W>
base::Result<SearchOutcome> SearchRunner<W>::search_with_preprocessor(const Haystack& haystack) {
  const std::string_view path = haystack.path();
  quenn_cli::Command cmd;
  cmd.program = *config_.preprocessor;
  cmd.args.push_back(quenn_cli::path_argument(std::string(path)));
  auto file = haystack.entry().open_read();
  if (!file) return std::unexpected(std::move(file.error()));
  // The child gets the file both as its argument and as its standard input, never ours.
  cmd.stdin_from = quenn_cli::Command::Stdin::Fd;
  cmd.stdin_fd = file->get();
  auto reader = pre_builder_.build(cmd);
  if (!reader) {
    return std::unexpected(
        reader.error().into_error().context("preprocessor command could not start: '" + command_debug(cmd) + "'"));
  }
  auto result = vlk::search_reader(matcher_, searcher_, printer_, path, *reader, matched_before_error_);
  if (!result) {
    (void)reader->close();
    // Context keeps the cause's kind, so a broken pipe still stops the search quietly.
    return std::unexpected(
        std::move(result.error()).context("preprocessor command failed: '" + command_debug(cmd) + "'"));
  }
  if (auto c = reader->close(); !c) return std::unexpected(std::move(c.error()));
  return result;
}

template <class W>
base::Result<SearchOutcome> SearchRunner<W>::search_decompressed(std::string_view path) {
  auto reader = decomp_->build(std::string(path));
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto result = vlk::search_reader(matcher_, searcher_, printer_, path, *reader, matched_before_error_);
  auto closed = reader->close();
  if (!result) return result;
  if (!closed) return std::unexpected(std::move(closed.error()));
  return result;
}

}  // namespace vlk
