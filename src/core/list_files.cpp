// The file listing (--files), sequential and parallel, and the type listing.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fatal.h"
#include "base/messages.h"
#include "base/out_of_memory.h"
#include "core/channel.h"
#include "core/flags/make_walk_builder.h"
#include "core/haystack.h"
#include "core/haystack_sequence.h"
#include "core/modes.h"
#include "core/sort.h"
#include "ignore/walk_parallel.h"
#include "printer/path.h"

namespace vlk {

namespace {

// A walker thread's side of the parallel listing. Its haystacks go to the printing thread
// in batches: the walker threads would otherwise queue up on the channel's lock once per
// path.
class FilesVisitor final : public ignore::EntryVisitor {
 public:
  FilesVisitor(const HaystackBuilder& haystacks, std::atomic<bool>& matched, bool quit_early,
               const Channel<Haystack>::Sender& sender)
      : haystacks_(haystacks), matched_(matched), quit_early_(quit_early), tx_(sender) {}
  FilesVisitor(const FilesVisitor&) = delete;
  FilesVisitor& operator=(const FilesVisitor&) = delete;
  // The last batch goes out on the walker's thread, where a failure to deliver it (no
  // memory left for the queue) ends the walk as an error instead of dropping the paths.
  void finish() override {
    if (!batch_.empty()) tx_.send_all(batch_);
  }

  ignore::WalkControl visit(ignore::WalkResult r) override {
    auto h = haystacks_.build_from_walk_result(std::move(r));
    if (!h) return ignore::WalkControl::Continue;
    // Read first: a store on every path would pull the flag's cache line between threads.
    if (!matched_.load()) matched_.store(true);
    if (quit_early_) return ignore::WalkControl::Quit;
    batch_.push_back(std::move(*h));
    if (batch_.size() == kBatch && !tx_.send_all(batch_)) return ignore::WalkControl::Quit;
    return ignore::WalkControl::Continue;
  }

 private:
  static constexpr std::size_t kBatch = 64;
  const HaystackBuilder& haystacks_;
  std::atomic<bool>& matched_;
  bool quit_early_;
  Channel<Haystack>::Sender tx_;
  std::vector<Haystack> batch_;
};

}  // namespace

base::Result<bool> list_files_sequential(const flags::HighLevelArgs& args) {
  const HaystackBuilder haystacks(args.has_implicit_path);
  HaystackSequence sequence(flags::make_walk_builder(args, walk_ignore_notice).build(), haystacks,
                            args.sort);

  quenn_printer::PathPrinter<quenn_cli::StdoutWriter> printer(flags::make_path_printer(args),
                                                              flags::make_stdout_writer(args));
  auto first = sequence.next();
  if (!first) return false;
  if (args.quit_early) return true;
  for (auto h = std::move(first); h; h = sequence.next()) {
    if (auto r = printer.write(h->path()); !r) {
      if (r.error().is_broken_pipe()) return true;
      return std::unexpected(std::move(r.error()));
    }
  }
  // A failure to write out the rest of the block buffer is an error of the listing too.
  if (auto r = printer.writer().flush(); !r && !r.error().is_broken_pipe())
    return std::unexpected(std::move(r.error()));
  return true;
}

base::Result<bool> list_files_parallel(const flags::HighLevelArgs& args) {
  const HaystackBuilder haystacks(args.has_implicit_path);
  quenn_printer::PathPrinter<quenn_cli::StdoutWriter> printer(flags::make_path_printer(args),
                                                              flags::make_stdout_writer(args));
  // Built before the printing thread starts: its ignore rules may not fit in memory.
  ignore::ParallelWalker walker = flags::make_walk_builder(args, walk_ignore_notice).build_parallel();
  std::atomic<bool> matched{false};

  std::optional<base::Error> print_error;
  bool print_out_of_memory = false;
  // Declared before the channel, so that leaving this scope in any way closes the channel
  // (the senders go) before the printing thread is joined.
  std::jthread print_thread;
  auto [sender, receiver] = Channel<Haystack>::make();
  try {
    print_thread = std::jthread([&printer, &print_error, &print_out_of_memory,
                                 rx = std::move(receiver)]() mutable {
      // The boundary of the printing thread: memory running out ends the listing.
      base::unless_out_of_memory(
          [&] {
            while (auto h = rx.recv()) {
              if (auto r = printer.write(h->path()); !r) {
                print_error = std::move(r.error());
                rx.close();
                return;
              }
            }
            // Paths still in the block buffer go out before the thread ends, so a write
            // error there is seen too.
            if (auto r = printer.writer().flush(); !r) print_error = std::move(r.error());
          },
          [&] {
            rx.close();
            print_out_of_memory = true;
          });
    });
  } catch (const std::system_error& e) {
    return std::unexpected(base::Error::msg(std::string("failed to spawn thread: ") + e.what()));
  }

  auto walked = walker.run([&]() -> std::unique_ptr<ignore::EntryVisitor> {
    return std::make_unique<FilesVisitor>(haystacks, matched, args.quit_early, sender);
  });
  sender.reset();
  print_thread.join();
  if (!walked) return std::unexpected(std::move(walked.error()));
  if (print_out_of_memory) return std::unexpected(base::out_of_memory_error());
  if (print_error && !print_error->is_broken_pipe()) return std::unexpected(std::move(*print_error));
  return matched.load();
}

base::Result<uint8_t> list_types(const flags::HighLevelArgs& args) {
  auto out = flags::make_stdout_writer(args);
  std::vector<const ignore::FileTypeDef*> defs;
  for (const auto& d : args.types.definitions()) defs.push_back(&d);
  std::stable_sort(defs.begin(), defs.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const auto* d : defs) {
    std::string line = d->name;
    line += ": ";
    for (std::size_t i = 0; i < d->globs.size(); ++i) {
      if (i) line += ", ";
      line += d->globs[i];
    }
    line += '\n';
    if (auto r = out.write(line); !r) return std::unexpected(std::move(r.error()));
  }
  if (auto r = out.flush(); !r) return std::unexpected(std::move(r.error()));
  return defs.empty() ? 1 : 0;
}

}  // namespace vlk
