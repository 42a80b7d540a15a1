// The label table of the web encodings and the lookup over it.
#include "encoding/encoding.h"

#include <algorithm>
#include <array>
#include <string>

namespace encoding {

namespace {

// One row of the lookup table. Sorting and searching look at the label alone; the id is read only
// once a row has matched, so several rows may share an id.
struct Label {
  // A view of a string literal, so it stays valid for the whole run. It has to be in lower case,
  // because lookup folds its key before comparing and a capital here would never match.
  std::string_view label;
  // Encodings of the table map to an id; the six labels of "replacement" map to none.
  std::optional<EncodingId> id;
};

using E = EncodingId;

// Every label of the web's encoding table, sorted so that a lookup is a binary search.
constexpr auto kLabels = [] {
  // Rows are grouped by encoding, not by label, since the sort below puts them in search order; a
  // new row can go in any group. The size has to be changed with it: too many rows don't compile,
  // while too few leave default rows with no label and no id.
  std::array<Label, 228> t{{
      {"unicode-1-1-utf-8", E::Utf8},
      {"unicode11utf8", E::Utf8},
      {"unicode20utf8", E::Utf8},
      {"utf-8", E::Utf8},
      {"utf8", E::Utf8},
      {"x-unicode20utf8", E::Utf8},
      {"866", E::Ibm866},
      {"cp866", E::Ibm866},
      {"csibm866", E::Ibm866},
      {"ibm866", E::Ibm866},
      {"csisolatin2", E::Iso8859_2},
      {"iso-8859-2", E::Iso8859_2},
      {"iso-ir-101", E::Iso8859_2},
      {"iso8859-2", E::Iso8859_2},
      {"iso88592", E::Iso8859_2},
      {"iso_8859-2", E::Iso8859_2},
      {"iso_8859-2:1987", E::Iso8859_2},
      {"l2", E::Iso8859_2},
      {"latin2", E::Iso8859_2},
      {"csisolatin3", E::Iso8859_3},
      {"iso-8859-3", E::Iso8859_3},
      {"iso-ir-109", E::Iso8859_3},
      {"iso8859-3", E::Iso8859_3},
      {"iso88593", E::Iso8859_3},
      {"iso_8859-3", E::Iso8859_3},
      {"iso_8859-3:1988", E::Iso8859_3},
      {"l3", E::Iso8859_3},
      {"latin3", E::Iso8859_3},
      {"csisolatin4", E::Iso8859_4},
      {"iso-8859-4", E::Iso8859_4},
      {"iso-ir-110", E::Iso8859_4},
      {"iso8859-4", E::Iso8859_4},
      {"iso88594", E::Iso8859_4},
      {"iso_8859-4", E::Iso8859_4},
      {"iso_8859-4:1988", E::Iso8859_4},
      {"l4", E::Iso8859_4},
      {"latin4", E::Iso8859_4},
      {"csisolatincyrillic", E::Iso8859_5},
      {"cyrillic", E::Iso8859_5},
      {"iso-8859-5", E::Iso8859_5},
      {"iso-ir-144", E::Iso8859_5},
      {"iso8859-5", E::Iso8859_5},
      {"iso88595", E::Iso8859_5},
      {"iso_8859-5", E::Iso8859_5},
      {"iso_8859-5:1988", E::Iso8859_5},
      {"arabic", E::Iso8859_6},
      {"asmo-708", E::Iso8859_6},
      {"csiso88596e", E::Iso8859_6},
      {"csiso88596i", E::Iso8859_6},
      {"csisolatinarabic", E::Iso8859_6},
      {"ecma-114", E::Iso8859_6},
      {"iso-8859-6", E::Iso8859_6},
      {"iso-8859-6-e", E::Iso8859_6},
      {"iso-8859-6-i", E::Iso8859_6},
      {"iso-ir-127", E::Iso8859_6},
      {"iso8859-6", E::Iso8859_6},
      {"iso88596", E::Iso8859_6},
      {"iso_8859-6", E::Iso8859_6},
      {"iso_8859-6:1987", E::Iso8859_6},
      {"csisolatingreek", E::Iso8859_7},
      {"ecma-118", E::Iso8859_7},
      {"elot_928", E::Iso8859_7},
      {"greek", E::Iso8859_7},
      {"greek8", E::Iso8859_7},
      {"iso-8859-7", E::Iso8859_7},
      {"iso-ir-126", E::Iso8859_7},
      {"iso8859-7", E::Iso8859_7},
      {"iso88597", E::Iso8859_7},
      {"iso_8859-7", E::Iso8859_7},
      {"iso_8859-7:1987", E::Iso8859_7},
      {"sun_eu_greek", E::Iso8859_7},
      {"csiso88598e", E::Iso8859_8},
      {"csisolatinhebrew", E::Iso8859_8},
      {"hebrew", E::Iso8859_8},
      {"iso-8859-8", E::Iso8859_8},
      {"iso-8859-8-e", E::Iso8859_8},
      {"iso-ir-138", E::Iso8859_8},
      {"iso8859-8", E::Iso8859_8},
      {"iso88598", E::Iso8859_8},
      {"iso_8859-8", E::Iso8859_8},
      {"iso_8859-8:1988", E::Iso8859_8},
      {"visual", E::Iso8859_8},
      {"csiso88598i", E::Iso8859_8I},
      {"iso-8859-8-i", E::Iso8859_8I},
      {"logical", E::Iso8859_8I},
      {"csisolatin6", E::Iso8859_10},
      {"iso-8859-10", E::Iso8859_10},
      {"iso-ir-157", E::Iso8859_10},
      {"iso8859-10", E::Iso8859_10},
      {"iso885910", E::Iso8859_10},
      {"l6", E::Iso8859_10},
      {"latin6", E::Iso8859_10},
      {"iso-8859-13", E::Iso8859_13},
      {"iso8859-13", E::Iso8859_13},
      {"iso885913", E::Iso8859_13},
      {"iso-8859-14", E::Iso8859_14},
      {"iso8859-14", E::Iso8859_14},
      {"iso885914", E::Iso8859_14},
      {"csisolatin9", E::Iso8859_15},
      {"iso-8859-15", E::Iso8859_15},
      {"iso8859-15", E::Iso8859_15},
      {"iso885915", E::Iso8859_15},
      {"iso_8859-15", E::Iso8859_15},
      {"l9", E::Iso8859_15},
      {"iso-8859-16", E::Iso8859_16},
      {"cskoi8r", E::Koi8R},
      {"koi", E::Koi8R},
      {"koi8", E::Koi8R},
      {"koi8-r", E::Koi8R},
      {"koi8_r", E::Koi8R},
      {"koi8-ru", E::Koi8U},
      {"koi8-u", E::Koi8U},
      {"csmacintosh", E::Macintosh},
      {"mac", E::Macintosh},
      {"macintosh", E::Macintosh},
      {"x-mac-roman", E::Macintosh},
      {"dos-874", E::Windows874},
      {"iso-8859-11", E::Windows874},
      {"iso8859-11", E::Windows874},
      {"iso885911", E::Windows874},
      {"tis-620", E::Windows874},
      {"windows-874", E::Windows874},
      {"cp1250", E::Windows1250},
      {"windows-1250", E::Windows1250},
      {"x-cp1250", E::Windows1250},
      {"cp1251", E::Windows1251},
      {"windows-1251", E::Windows1251},
      {"x-cp1251", E::Windows1251},
      {"ansi_x3.4-1968", E::Windows1252},
      {"ascii", E::Windows1252},
      {"cp1252", E::Windows1252},
      {"cp819", E::Windows1252},
      {"csisolatin1", E::Windows1252},
      {"ibm819", E::Windows1252},
      {"iso-8859-1", E::Windows1252},
      {"iso-ir-100", E::Windows1252},
      {"iso8859-1", E::Windows1252},
      {"iso88591", E::Windows1252},
      {"iso_8859-1", E::Windows1252},
      {"iso_8859-1:1987", E::Windows1252},
      {"l1", E::Windows1252},
      {"latin1", E::Windows1252},
      {"us-ascii", E::Windows1252},
      {"windows-1252", E::Windows1252},
      {"x-cp1252", E::Windows1252},
      {"cp1253", E::Windows1253},
      {"windows-1253", E::Windows1253},
      {"x-cp1253", E::Windows1253},
      {"cp1254", E::Windows1254},
      {"csisolatin5", E::Windows1254},
      {"iso-8859-9", E::Windows1254},
      {"iso-ir-148", E::Windows1254},
      {"iso8859-9", E::Windows1254},
      {"iso88599", E::Windows1254},
      {"iso_8859-9", E::Windows1254},
      {"iso_8859-9:1989", E::Windows1254},
      {"l5", E::Windows1254},
      {"latin5", E::Windows1254},
      {"windows-1254", E::Windows1254},
      {"x-cp1254", E::Windows1254},
      {"cp1255", E::Windows1255},
      {"windows-1255", E::Windows1255},
      {"x-cp1255", E::Windows1255},
      {"cp1256", E::Windows1256},
      {"windows-1256", E::Windows1256},
      {"x-cp1256", E::Windows1256},
      {"cp1257", E::Windows1257},
      {"windows-1257", E::Windows1257},
      {"x-cp1257", E::Windows1257},
      {"cp1258", E::Windows1258},
      {"windows-1258", E::Windows1258},
      {"x-cp1258", E::Windows1258},
      {"x-mac-cyrillic", E::XMacCyrillic},
      {"x-mac-ukrainian", E::XMacCyrillic},
      {"chinese", E::Gbk},
      {"csgb2312", E::Gbk},
      {"csiso58gb231280", E::Gbk},
      {"gb2312", E::Gbk},
      {"gb_2312", E::Gbk},
      {"gb_2312-80", E::Gbk},
      {"gbk", E::Gbk},
      {"iso-ir-58", E::Gbk},
      {"x-gbk", E::Gbk},
      {"gb18030", E::Gb18030},
      {"big5", E::Big5},
      {"big5-hkscs", E::Big5},
      {"cn-big5", E::Big5},
      {"csbig5", E::Big5},
      {"x-x-big5", E::Big5},
      {"cseucpkdfmtjapanese", E::EucJp},
      {"euc-jp", E::EucJp},
      {"x-euc-jp", E::EucJp},
      {"csiso2022jp", E::Iso2022Jp},
      {"iso-2022-jp", E::Iso2022Jp},
      {"csshiftjis", E::ShiftJis},
      {"ms932", E::ShiftJis},
      {"ms_kanji", E::ShiftJis},
      {"shift-jis", E::ShiftJis},
      {"shift_jis", E::ShiftJis},
      {"sjis", E::ShiftJis},
      {"windows-31j", E::ShiftJis},
      {"x-sjis", E::ShiftJis},
      {"cseuckr", E::EucKr},
      {"csksc56011987", E::EucKr},
      {"euc-kr", E::EucKr},
      {"iso-ir-149", E::EucKr},
      {"korean", E::EucKr},
      {"ks_c_5601-1987", E::EucKr},
      {"ks_c_5601-1989", E::EucKr},
      {"ksc5601", E::EucKr},
      {"ksc_5601", E::EucKr},
      {"windows-949", E::EucKr},
      {"csiso2022kr", std::nullopt},
      {"hz-gb-2312", std::nullopt},
      {"iso-2022-cn", std::nullopt},
      {"iso-2022-cn-ext", std::nullopt},
      {"iso-2022-kr", std::nullopt},
      {"replacement", std::nullopt},
      {"unicodefffe", E::Utf16Be},
      {"utf-16be", E::Utf16Be},
      {"csunicode", E::Utf16Le},
      {"iso-10646-ucs-2", E::Utf16Le},
      {"ucs-2", E::Utf16Le},
      {"unicode", E::Utf16Le},
      {"unicodefeff", E::Utf16Le},
      {"utf-16", E::Utf16Le},
      {"utf-16le", E::Utf16Le},
      {"x-user-defined", E::XUserDefined},
  }};
  // Runs while compiling, because kLabels is constexpr, so the table is ready before any code
  // calls lookup. The sort is not stable: if one label were listed twice with different ids, which
  // of them a lookup finds would be unspecified.
  std::sort(t.begin(), t.end(), [](const Label& a, const Label& b) { return a.label < b.label; });
  return t;
}();

// The longest label, "cseucpkdfmtjapanese", has 19 characters.
constexpr std::size_t kMaxLabelLen = 19;

// Indexed by the numeric value of EncodingId in name(), so the order here has to be the order of
// the enumerators. The fuzz target passes these same spellings to lookup and aborts if one is
// refused, so each also needs its lower-case form in the label table.
constexpr std::array<std::string_view, kEncodingCount> kNames = {
    "UTF-8",        "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-8-I",
    "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",
    "KOI8-R",       "KOI8-U",       "macintosh",    "windows-874",  "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "GBK",
    "gb18030",      "Big5",         "EUC-JP",       "ISO-2022-JP",  "Shift_JIS",
    "EUC-KR",       "UTF-16BE",     "UTF-16LE",     "x-user-defined",
};

// The web's white space for labels: TAB, LF, FF, CR and SPACE (no vertical tab).
bool is_label_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The characters a folded label may hold. Capitals are missing because lookup folds them first. A
// new label with some other character, such as a plus sign, would be refused before the search
// unless that character is added here too.
bool is_label_char(unsigned char c) {
  // The punctuation is what the table uses: "ansi_x3.4-1968" needs the dot and "iso_8859-1:1987"
  // the colon. Taking the byte as unsigned puts those from 0x80 up above every range, so they
  // fail.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
         c == '_';
}

}  // namespace

// Trims, folds to lower case and then searches for an exact match. " Latin1" followed by a line
// feed becomes "Latin1", then "latin1", and gives Windows1252. Only this function's own view is
// trimmed; the caller's text is untouched.
std::optional<TextEncoding> TextEncoding::lookup(std::string_view label) {
  while (!label.empty() && is_label_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_label_space(label.back())) label.remove_suffix(1);
  // Measured after trimming, so padding of any length does no harm. The upper limit also keeps the
  // loop below inside folded: 19 characters fill it exactly, and a label of 20 could match no row
  // anyway.
  if (label.empty() || label.size() > kMaxLabelLen) return std::nullopt;
  // Left uninitialised and without a terminating zero; only the first label.size() characters are
  // written, so it must be read with that length.
  char folded[kMaxLabelLen];
  for (std::size_t i = 0; i < label.size(); i++) {
    auto c = static_cast<unsigned char>(label[i]);
    // Folds ASCII letters only, whatever the locale: 'U' (0x55) becomes 0x55 - 0x41 + 0x61 = 0x75,
    // 'u'.
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    // White space inside a label is refused here, since only the ends were trimmed: "utf 8" finds
    // nothing.
    if (!is_label_char(c)) return std::nullopt;
    folded[i] = static_cast<char>(c);
  }
  std::string_view key(folded, label.size());
  // Has to compare in the same order as the sort that built the table. The result is the first row
  // not less than the key, which need not be equal to it: "utf-7" lands on "utf-8".
  auto it = std::lower_bound(kLabels.begin(), kLabels.end(), key,
                             [](const Label& l, std::string_view k) { return l.label < k; });
  // The end test comes first because a key after the last label, such as "zzz", leaves no row to
  // read. The equality test turns away near misses, and the last test the "replacement" labels,
  // which callers therefore can't tell from unknown ones.
  if (it == kLabels.end() || it->label != key || !it->id) return std::nullopt;
  return TextEncoding(*it->id);
}

// The same lookup for callers that want an error to report instead of an empty optional.
std::expected<TextEncoding, UnknownEncodingLabel> TextEncoding::from_label(std::string_view label) {
  if (auto enc = lookup(label)) return *enc;
  // Carries the label as the caller gave it, with its capitals and outer spaces, because lookup
  // trimmed and folded its own copy.
  return std::unexpected(UnknownEncodingLabel(label));
}

// Gives the canonical name, not the label that was looked up: "latin1" and "ascii" share one id
// and so one name. The index is not checked, so each id needs its entry in kNames. The view is of
// a literal and may outlive this object.
std::string_view TextEncoding::name() const { return kNames[static_cast<std::size_t>(id_)]; }

// Names the encodings that are not single-byte and takes the rest as single-byte. Decoder::make
// splits them the same way, with its default going to SingleByteDecoder, so the two switches have
// to change together.
bool TextEncoding::is_single_byte() const {
  switch (id_) {
    case E::Utf8:
    case E::Gbk:
    case E::Gb18030:
    case E::Big5:
    case E::EucJp:
    case E::Iso2022Jp:
    case E::ShiftJis:
    case E::EucKr:
    case E::Utf16Be:
    case E::Utf16Le:
      return false;
    // A new multi-byte encoding that is not listed above would end up here and be reported as
    // single-byte, with no error. XUserDefined belongs here, as it does in Decoder::make.
    default:
      return true;
  }
}

}  // namespace encoding
