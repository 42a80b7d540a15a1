// The flag-name lookup and the parse loop.
#include "core/flags/parse.h"

#include "base/cmdline_tokenizer.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "core/flags/flag_table.h"
#include "core/flags/suggest.h"

namespace vlk::flags {

// Turns a command line into a filled LowLevelArgs. FlagParser is a flat list made from the flag
// table, in which the long, alias, short and negated names of a flag are separate entries pointing
// at the same Flag. parse_into takes one token at a time, looks up its entry, derives a value from
// the entry's kind and lets the flag apply itself to the record. Flags are applied in command-line
// order, so a later one can override an earlier one, and the first error ends the parse.
FlagParser::FlagParser() {
  entries_.reserve(2 * flag_table().size());
  for (const Flag* flag : flag_table()) {
    entries_.push_back(FlagEntry{flag, flag->long_name(), 0, FlagEntryKind::Primary});
    for (std::string_view alias : flag->alias_names())
      entries_.push_back(FlagEntry{flag, alias, 0, FlagEntryKind::Alias});
    if (auto s = flag->short_name()) entries_.push_back(FlagEntry{flag, std::nullopt, *s, FlagEntryKind::Primary});
    if (auto neg = flag->negated_name()) entries_.push_back(FlagEntry{flag, *neg, 0, FlagEntryKind::Negated});
  }
}

const FlagParser& FlagParser::get() {
  // A function-local static is initialised once, even if several threads arrive together.
  static const FlagParser parser;
  return parser;
}

std::optional<std::size_t> FlagParser::lookup(std::string_view name) const {
  // A scan of the entries: a command line names a few flags, and every start would pay
  // more for building and freeing a hash table than all its look-ups cost this way.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const FlagEntry& e = entries_[i];
    // The lookup does not know how many dashes were typed, so --e finds the short name e as well.
    if (e.name ? *e.name == name : name.size() == 1 && name[0] == e.short_name) return i;
  }
  return std::nullopt;
}

std::string flag_display_name(const FlagEntry& entry) {
  if (entry.name) return base::str_cat("--", *entry.name);
  return base::str_cat("-", entry.short_name);
}

base::Result<void> parse_into(std::vector<std::string> args, LowLevelArgs& out) {
  using Kind = base::CmdlineTokenizer::Kind;
  const FlagParser& parser = FlagParser::get();
  base::CmdlineTokenizer tokens(std::move(args));
  for (;;) {
    base::CmdlineTokenizer::Event ev = tokens.next();
    std::optional<std::size_t> found;
    // Cases that end in continue are finished with their token; those that break have set found
    // and go on to the value step below.
    switch (ev.kind) {
      case Kind::Error:
        return std::unexpected(context_invalid_cli_arguments(base::Error::msg(std::move(ev.text))));
      case Kind::End:
        return {};
      case Kind::Positional:
        out.positional.push_back(std::move(ev.text));
        continue;
      case Kind::Short:
        if (ev.text == "h") {
          // Parsing goes on, so a later special flag replaces this one (-hV ends as VersionShort)
          // and a later bad flag is still an error.
          out.special = SpecialMode::HelpShort;
          continue;
        }
        if (ev.text == "V") {
          out.special = SpecialMode::VersionShort;
          continue;
        }
        // A character of several bytes, or a single byte from 0x80 up, is never looked up and ends
        // in the error below.
        if (ev.text.size() == 1 && static_cast<unsigned char>(ev.text[0]) < 0x80) found = parser.lookup(ev.text);
        if (!found) return std::unexpected(base::Error::msg("unrecognized flag -" + base::utf8_lossy(ev.text)));
        break;
      case Kind::Long:
        if (ev.text == "help") {
          out.special = SpecialMode::HelpLong;
          continue;
        }
        if (ev.text == "version") {
          out.special = SpecialMode::VersionLong;
          continue;
        }
        found = parser.lookup(ev.text);
        if (!found) {
          std::string msg = "unrecognized flag --" + base::utf8_lossy(ev.text);
          if (auto s = suggest_similar_flags(ev.text)) msg += "\n\n" + *s;
          return std::unexpected(base::Error::msg(std::move(msg)));
        }
        break;
    }
    const FlagEntry& entry = parser.entry(*found);
    std::optional<FlagValue> value;
    // Tested before expects_switch(), so a negated name such as --no-encoding takes no value even
    // though --encoding does.
    if (entry.kind == FlagEntryKind::Negated) {
      value = FlagValue::of_switch(false);
    } else if (entry.flag->expects_switch()) {
      value = FlagValue::of_switch(true);
    } else {
      // The value is requested only once the flag is known to need one: in -A3 the 3 is a value,
      // while in -ab the b is another flag.
      auto v = tokens.value();
      if (!v) return std::unexpected(base::Error::msg("missing value for flag " + flag_display_name(entry)));
      value = FlagValue::of_value(std::move(*v));
    }
    if (auto r = entry.flag->apply(*value, out); !r)
      return std::unexpected(context_error_parsing_flag(std::move(r.error()), flag_display_name(entry)));
  }
}

}  // namespace vlk::flags
