// The JSON writer and the generic JSON value.
#include "base/json_writer.h"

#include <charconv>

#include "base/utf8.h"

namespace base {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Expects valid UTF-8. Bytes that need no escape are copied in runs, each flushed when an escape
// interrupts it.
void append_escaped_valid(std::string& out, std::string_view s) {
  std::size_t run = 0;  // start of the pending run of bytes that need no escape
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
    // would be taken for control characters.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  // When the last byte was escaped, run equals s.size(), for which substr returns an empty view.
  out.append(s.substr(run));
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  if (is_valid_utf8(s)) {
    append_escaped_valid(out, s);
  } else {
    append_escaped_valid(out, utf8_lossy(s));
  }
  out.push_back('"');
}

void JsonWriter::newline_indent() {
  out_.push_back('\n');
  out_.append(levels_.size() * 2, ' ');
}

// Runs before every key and value to place the comma and line break. A value after a key needs
// neither, since key() already placed them for the whole member, and a top-level value has no
// enclosing level.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (!l.empty) out_.push_back(',');
  l.empty = false;
  if (pretty_) newline_indent();
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.append(pretty_ ? ": " : ":");
  after_key_ = true;
}

// The comma belongs to the parent level, so before_value must run before the new level is pushed.
void JsonWriter::open(char c) {
  before_value();
  out_.push_back(c);
  levels_.push_back(Level{});
}

// Needs an open level, as back() on an empty vector is undefined. Popping before the line break
// puts the bracket at the parent's indentation, and an empty container stays on one line as {} or
// [].
void JsonWriter::close(char c) {
  bool was_empty = levels_.back().empty;
  levels_.pop_back();
  if (pretty_ && !was_empty) newline_indent();
  out_.push_back(c);
}

void JsonWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void JsonWriter::number(uint64_t n) {
  before_value();
  // The longest results take 20 characters, such as 18446744073709551615. to_chars writes no
  // terminator, so r.ptr marks the end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

void JsonWriter::number(int64_t n) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

// Nested values recurse through the same writer, which keeps commas and indentation right at each
// depth; the call stack grows with the nesting.
void JsonValue::write(JsonWriter& w) const {
  struct Visitor {
    JsonWriter& w;
    void operator()(std::monostate) const { w.null(); }
    void operator()(bool b) const { w.boolean(b); }
    void operator()(uint64_t n) const { w.number(n); }
    void operator()(int64_t n) const { w.number(n); }
    void operator()(const std::string& s) const { w.string(s); }
    void operator()(const Array& a) const {
      w.begin_array();
      for (const auto& v : a) v.write(w);
      w.end_array();
    }
    void operator()(const Object& o) const {
      w.begin_object();
      for (const auto& [k, v] : o) {
        w.key(k);
        v.write(w);
      }
      w.end_object();
    }
  };
  std::visit(Visitor{w}, v_);
}

std::string JsonValue::to_string(bool pretty) const {
  std::string out;
  JsonWriter w(out, pretty);
  write(w);
  return out;
}

}  // namespace base
