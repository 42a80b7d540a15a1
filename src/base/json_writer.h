// The JSON writer: objects, arrays, strings with escapes and numbers, compact or indented,
// appended to a byte string; and a generic JSON value whose object members stay sorted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

// Appends the JSON string literal of `s` (quotes included). Control characters, the quote
// and the backslash are escaped; everything else is written as it is. Bytes that are not
// valid UTF-8 become U+FFFD so the output stays valid JSON.
void append_json_string(std::string& out, std::string_view s);

// Streams one JSON document into `out`. The caller pairs begin/end calls and gives a key
// before every member value; the writer places commas, colons and, when pretty, newlines
// with two spaces of indentation per level.
class JsonWriter {
 public:
  JsonWriter(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  void string(std::string_view s);
  void number(uint64_t n);
  void number(int64_t n);
  void boolean(bool b);
  void null();

 private:
  struct Level {
    bool empty = true;
  };
  void before_value();
  void open(char c);
  void close(char c);
  void newline_indent();

  std::string& out_;
  bool pretty_;
  bool after_key_ = false;
  std::vector<Level> levels_;
};

// A generic JSON value. Objects are maps, so their members are written sorted by name.
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;

  JsonValue() = default;  // null
  JsonValue(bool b) : v_(b) {}
  JsonValue(uint64_t n) : v_(n) {}
  JsonValue(int64_t n) : v_(n) {}
  JsonValue(unsigned n) : v_(static_cast<uint64_t>(n)) {}
  JsonValue(int n) : v_(static_cast<int64_t>(n)) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(const char* s) : v_(std::string(s)) {}
  JsonValue(Array a) : v_(std::move(a)) {}
  JsonValue(Object o) : v_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  void write(JsonWriter& w) const;
  // The compact (or indented) text of this value.
  std::string to_string(bool pretty = false) const;

 private:
  std::variant<std::monostate, bool, uint64_t, int64_t, std::string, Array, Object> v_;
};

}  // namespace base
