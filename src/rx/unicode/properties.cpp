// Name resolution for Unicode classes.
#include "rx/unicode/properties.h"

#include <algorithm>
#include <optional>
#include <string>

#include "rx/unicode/tables.h"

namespace rx::unicode {

namespace {

// Gives the form in which table names are searched: "Script_Extensions" becomes
// "scriptextensions". Only ASCII letters are lowered, other bytes pass through, and a leading "is"
// is left for the callers to strip.
std::string normalize(std::string_view name) {
  std::string out;
  for (char ch : name) {
    if (ch == ' ' || ch == '_' || ch == '-' || (ch >= '\t' && ch <= '\r')) continue;
    out += (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
  }
  return out;
}

// Binary search, so the table must be sorted by name in byte order and its names must already be
// in normalized form. The result points into the table, or is null when the key is absent.
const data::Entry* find(const data::Entry* table, size_t len, std::string_view key) {
  const auto* end = table + len;
  const auto* it = std::lower_bound(table, end, key,
                                    [](const data::Entry& e, std::string_view k) { return e.name < k; });
  return it != end && it->name == key ? it : nullptr;
}

CodepointClass to_class(const data::Entry& e) {
  auto r = data::ranges_of(e);
  return CodepointClass(std::vector<CodepointRange>(r.begin(), r.end()));
}

// Names answered by rule before the tables are searched. "assigned" is the complement of the
// category "cn", which the generated table must contain, as the result of that search is used
// unchecked.
std::optional<CodepointClass> special(std::string_view key) {
  if (key == "any") return CodepointClass::full();
  if (key == "ascii") return CodepointClass::of(0, 0x7F);
  if (key == "assigned") {
    const auto* cn = find(data::kGeneralCategory, data::kGeneralCategoryLen, "cn");
    CodepointClass c = to_class(*cn);
    c.negate();
    return c;
  }
  return std::nullopt;
}

// The order of the searches settles a name that is in several tables: the special names win, then
// general categories, script extensions and binary properties.
std::optional<CodepointClass> bare(std::string_view key) {
  if (auto s = special(key)) return s;
  if (const auto* e = find(data::kGeneralCategory, data::kGeneralCategoryLen, key)) return to_class(*e);
  if (const auto* e = find(data::kScriptExtension, data::kScriptExtensionLen, key)) return to_class(*e);
  if (const auto* e = find(data::kBinaryProperty, data::kBinaryPropertyLen, key)) return to_class(*e);
  return std::nullopt;
}

}  // namespace

std::expected<CodepointClass, LookupError> class_by_name(std::string_view name) {
  std::string key = normalize(name);
  if (auto c = bare(key)) return *c;
  // The prefix is dropped only after the whole name has failed, so a name that itself begins with
  // "is" is found first. "Is Greek" normalizes to "isgreek" and is found as "greek". The size
  // check keeps a lone "is" from becoming an empty key.
  if (key.size() > 2 && key.starts_with("is")) {
    if (auto c = bare(std::string_view(key).substr(2))) return *c;
  }
  return std::unexpected(LookupError::PropertyNotFound);
}

// The property name picks one table and the value is searched in that table alone. The optional
// "is" is accepted before the value but not before the property name.
std::expected<CodepointClass, LookupError> class_by_name_value(std::string_view name,
                                                               std::string_view value) {
  std::string prop = normalize(name);
  const data::Entry* table;
  size_t len;
  if (prop == "gc" || prop == "generalcategory") {
    table = data::kGeneralCategory, len = data::kGeneralCategoryLen;
  } else if (prop == "sc" || prop == "script") {
    table = data::kScript, len = data::kScriptLen;
  } else if (prop == "scx" || prop == "scriptextensions") {
    table = data::kScriptExtension, len = data::kScriptExtensionLen;
  } else {
    return std::unexpected(LookupError::PropertyNotFound);
  }
  std::string key = normalize(value);
  if (const auto* e = find(table, len, key)) return to_class(*e);
  if (key.size() > 2 && key.starts_with("is")) {
    if (const auto* e = find(table, len, std::string_view(key).substr(2))) return to_class(*e);
  }
  return std::unexpected(LookupError::ValueNotFound);
}

CodepointClass perl_word() { return to_class(data::kPerlWord); }
CodepointClass perl_digit() { return to_class(data::kPerlDigit); }
CodepointClass perl_space() { return to_class(data::kPerlSpace); }

// Finds the first range that starts after c; only the range before it can hold c. With K..K and
// k..k, the character a lands on k..k, and the range before it ends at K, so the answer is false.
// A c below the first range has no range before it.
bool ranges_contain(std::span<const CodepointRange> ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const CodepointRange& r) { return v < r.lo; });
  return it != ranges.begin() && std::prev(it)->hi >= c;
}

bool is_word_char(char32_t c) {
  // ASCII is answered without a search. The list must agree with the ASCII part of the table, or
  // this function and perl_word() would differ.
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  return ranges_contain(data::ranges_of(data::kPerlWord), c);
}

bool is_graphic(char32_t c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F;
  // The groups "c" and "z" are looked up once, on the first call with a non-ASCII character, and
  // the pointers are kept for later calls. Both must be in the table, since they are used
  // unchecked.
  static const data::Entry* other = find(data::kGeneralCategory, data::kGeneralCategoryLen, "c");
  static const data::Entry* separator = find(data::kGeneralCategory, data::kGeneralCategoryLen, "z");
  return !ranges_contain(data::ranges_of(*other), c) && !ranges_contain(data::ranges_of(*separator), c);
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return ranges_contain(data::ranges_of(data::kUppercase), c);
}

}  // namespace rx::unicode
