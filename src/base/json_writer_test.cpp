// Tests of the JSON writer and the generic JSON value.
#include "base/json_writer.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// The explicit length of 3 keeps the NUL byte in its case, where a plain literal would end early.
// 0x7f passes through unescaped, and the invalid 0xff becomes the three bytes of U+FFFD.
TEST(JsonString, Escapes) {
  struct Case {
    std::string_view in, want;
  } cases[] = {
      {"plain/é\x7f", "\"plain/é\x7f\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string_view("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"a\xffz", "\"a\xEF\xBF\xBDz\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.want);
  }
}

// One call sequence serves both layouts, so they can differ only in whitespace. It includes an
// empty object inside an array and an empty array as a member.
void sample(JsonWriter& w) {
  w.begin_object();
  w.key("type");
  w.string("t");
  w.key("data");
  w.begin_object();
  w.key("n");
  // The largest uint64_t does not fit in int64_t; the explicit type also picks the overload, which
  // a plain int literal would leave ambiguous.
  w.number(uint64_t{18446744073709551615u});
  w.key("neg");
  w.number(int64_t{-3});
  w.key("list");
  w.begin_array();
  w.null();
  w.boolean(true);
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.end_object();
  w.end_object();
}

TEST(JsonWriter, CompactAndPretty) {
  std::string compact;
  JsonWriter c(compact);
  sample(c);
  EXPECT_EQ(compact,
            "{\"type\":\"t\",\"data\":{\"n\":18446744073709551615,\"neg\":-3,"
            "\"list\":[null,true,{}],\"empty\":[]}}");
  std::string pretty;
  JsonWriter p(pretty, true);
  sample(p);
  EXPECT_EQ(pretty,
            "{\n"
            "  \"type\": \"t\",\n"
            "  \"data\": {\n"
            "    \"n\": 18446744073709551615,\n"
            "    \"neg\": -3,\n"
            "    \"list\": [\n"
            "      null,\n"
            "      true,\n"
            "      {}\n"
            "    ],\n"
            "    \"empty\": []\n"
            "  }\n"
            "}");
}

// Both maps are listed out of order and must come out sorted, the nested one included. The default
// JsonValue is written as null.
TEST(JsonValue, ObjectMembersSortedByName) {
  JsonValue::Object inner{{"secs", JsonValue(1u)}, {"human", JsonValue("1.000000s")}};
  JsonValue::Object o{{"zeta", JsonValue(true)}, {"alpha", JsonValue()}, {"mid", JsonValue(inner)}};
  EXPECT_EQ(JsonValue(o).to_string(),
            "{\"alpha\":null,\"mid\":{\"human\":\"1.000000s\",\"secs\":1},\"zeta\":true}");
}

}  // namespace
}  // namespace base
