// main: logger, the two parsing passes, the special modes, the run modes and the exit
// status, and the error exit.
#include "core/main.h"

#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/messages.h"
#include "base/out_of_memory.h"
#include "core/flags/config.h"
#include "core/flags/hiargs.h"
#include "core/modes.h"
#include "core/flags/doc/special_mode.h"
#include "platform/address_space.h"
#include "platform/children.h"
#include "platform/mmap.h"
#include "platform/system.h"

namespace vlk {

namespace {

// Turns the argument list into an exit status. main copies the arguments and calls run, which
// installs the logger, parses, and then either serves a special mode or builds HighLevelArgs and
// switches on the run mode. configure_switches goes to the parser as a hook that sets the message
// switches and log level from the parsed flags. Failures travel up as error values, which main
// prints unless they are broken pipes.
void configure_switches(const flags::LowLevelArgs& low) {
  base::set_messages_enabled(!low.no_messages);
  base::set_ignore_messages_enabled(!low.no_ignore_messages);
  base::LogLevel level = base::LogLevel::Warn;
  if (low.logging == flags::LogSetting::Trace) level = base::LogLevel::Trace;
  if (low.logging == flags::LogSetting::Debug) level = base::LogLevel::Debug;
  base::set_max_log_level(level);
}

// Reads the error state at the time of the call, so it must run after the work. With a match and a
// reported error the result is 2, or 0 when quiet; without a match it is 2 after an error and 1
// otherwise.
uint8_t status_of(bool matched, bool quiet) {
  if (matched && (quiet || !base::error_reported())) return 0;
  return base::error_reported() ? 2 : 1;
}

base::Result<uint8_t> run(std::vector<std::string> cli_args) {
  if (base::set_logger(std::make_shared<base::StderrLogger>()) != nullptr) {
    return std::unexpected(base::Error::msg(
        "failed to initialize logger: attempted to set a logger after the logging system was already "
        "initialized"));
  }
  flags::ParseHooks hooks;
  hooks.configure = configure_switches;
  hooks.message = [](const std::string& text) { base::notice(text); };
  auto low = flags::parse_args(cli_args, hooks);
  if (!low) return std::unexpected(std::move(low.error()));
  // Special modes run on the low-level result, before HighLevelArgs is built, so a failure in
  // building it cannot stop them.
  if (low->special) {
    auto mode = *low->special;
    low->special.reset();
    auto status = flags::run_special_mode(mode);
    if (!status) return std::unexpected(std::move(status.error()));
    return static_cast<uint8_t>(*status);
  }
  auto args = flags::HighLevelArgs::from_low_level(std::move(*low));
  if (!args) return std::unexpected(std::move(args.error()));

  using Kind = flags::RunMode::Kind;
  switch (args->mode.kind) {
    case Kind::Search: {
      // No walk is started here, yet an error reported earlier still gives 2, not 1.
      if (!args->can_match()) return status_of(false, args->quiet);
      auto matched = args->threads == 1 ? search_sequential(*args, args->mode.output)
                                        : search_parallel(*args, args->mode.output);
      if (!matched) return std::unexpected(std::move(matched.error()));
      return status_of(*matched, args->quiet);
    }
    case Kind::Files: {
      auto matched = args->threads == 1 ? list_files_sequential(*args) : list_files_parallel(*args);
      if (!matched) return std::unexpected(std::move(matched.error()));
      return status_of(*matched, args->quiet);
    }
    // list_types returns an exit status of its own, so status_of is not applied.
    case Kind::Types: return list_types(*args);
    case Kind::Generate: {
      auto status = flags::run_generate_mode(args->mode.generate);
      if (!status) return std::unexpected(std::move(status.error()));
      return static_cast<uint8_t>(*status);
    }
  }
  return std::unexpected(base::Error::msg("unknown run mode"));
}

}  // namespace

int main(int argc, char** argv) {
  // Broken pipes must arrive as write errors, so that they can end the work quietly.
  platform::ignore_sigpipe();
  // Before any thread starts: under an address-space limit, threads must not reserve far
  // more than they use.
  platform::fit_reservations_to_address_space();
  // Children can be waited for, and, told to stop, vlk ends them before it ends by the
  // same signal.
  platform::install_child_signals();
  // Reads of a mapped file that another process shortened become an error of that file,
  // not the end of the run; the handler is in place before any thread starts.
  platform::install_map_fault_handler();
  // The last boundary for memory running out: whatever did not turn it into an error
  // value on the way up ends the run as an error, never as an abort.
  base::Result<uint8_t> status = base::unless_out_of_memory(
      [&] {
        std::vector<std::string> cli_args;
        for (int i = 1; i < argc; ++i) cli_args.emplace_back(argv[i]);
        return run(std::move(cli_args));
      },
      [] { return base::out_of_memory_error(); });
  if (status) return *status;
  const base::Error& err = status.error();
  if (err.is_broken_pipe()) return 0;
  std::string line = err.display();
  line += '\n';
  base::write_stderr_locked(line);
  return 2;
}

}  // namespace vlk
