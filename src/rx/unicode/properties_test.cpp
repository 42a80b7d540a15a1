// The generated Unicode tables checked against the UCD files they were made from (when the
// unicode-data package is installed) and the name lookups.
#include "rx/unicode/properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/testing/need.h"
#include "rx/unicode/case_fold.h"

namespace rx::unicode {
namespace {

const char* kUcd = "/usr/share/unicode";

// Strips spaces and tabs only. A string with nothing else gives an empty one, which read_ucd uses
// to drop blank and comment-only lines.
std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The fields of each data line of a UCD file, comments removed.
std::vector<std::vector<std::string>> read_ucd(const std::string& name) {
  // A file that cannot be opened gives no rows rather than an error, so the tests check that they
  // gathered enough data before trusting their loops.
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(kUcd) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    if (trim(line).empty()) continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, ';')) fields.push_back(trim(f));
    rows.push_back(fields);
  }
  return rows;
}

// Reads the hexadecimal first field of a UCD row: "0041..005A" gives {0x41, 0x5A}, and a single
// "00AA" gives {0xAA, 0xAA}. Both ends are included.
std::pair<char32_t, char32_t> range_of(const std::string& s) {
  size_t dots = s.find("..");
  if (dots == std::string::npos) {
    auto v = char32_t(std::stoul(s, nullptr, 16));
    return {v, v};
  }
  return {char32_t(std::stoul(s.substr(0, dots), nullptr, 16)),
          char32_t(std::stoul(s.substr(dots + 2), nullptr, 16))};
}

class UcdTest : public testing::Test {
 protected:
  // Runs before each test of the fixture. One file stands for the whole package here.
  void SetUp() override {
    VLK_NEED(std::filesystem::exists(std::string(kUcd) + "/UnicodeData.txt"), "unicode-data");
  }
};

TEST_F(UcdTest, GeneralCategoriesMatchUnicodeData) {
  std::map<std::string, std::vector<CodepointRange>> cats;
  char32_t first = 0;
  for (const auto& f : read_ucd("UnicodeData.txt")) {
    auto cp = char32_t(std::stoul(f[0], nullptr, 16));
    // Large blocks are given as two rows, "First>" and "Last>", instead of one row per character.
    // The first row only records where the block starts; the second adds the range from there to
    // its own code point.
    if (f[1].ends_with(", First>")) {
      first = cp;
      continue;
    }
    char32_t lo = f[1].ends_with(", Last>") ? first : cp;
    cats[f[2]].push_back({lo, cp});
  }
  // Guards the loop below, which would pass without checking a thing if the file had given no
  // rows.
  ASSERT_GT(cats.size(), 25u);
  CodepointClass letters;
  for (const auto& [name, ranges] : cats) {
    auto got = class_by_name_value("gc", name);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(*got, CodepointClass(ranges)) << name;
    // Gathers each category that starts with L, to compare their union with the group "L", which
    // has no rows of its own in the file.
    if (name[0] == 'L') letters.union_with(CodepointClass(ranges));
  }
  EXPECT_EQ(*class_by_name("L"), letters);
  EXPECT_EQ(*class_by_name("Letter"), letters);
}

TEST_F(UcdTest, ScriptsMatchScriptsFile) {
  std::map<std::string, std::vector<CodepointRange>> scripts;
  for (const auto& f : read_ucd("Scripts.txt")) {
    auto [lo, hi] = range_of(f[0]);
    scripts[f[1]].push_back({lo, hi});
  }
  ASSERT_GT(scripts.size(), 150u);
  for (const auto& [name, ranges] : scripts) {
    auto got = class_by_name_value("Script", name);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(*got, CodepointClass(ranges)) << name;
    // Every script can also be named by its extensions.
    auto ext = class_by_name_value("scx", name);
    // Only the name is checked: the extensions of a script may hold other code points than the
    // script itself, so the ranges are not compared.
    ASSERT_TRUE(ext) << name;
  }
}

TEST_F(UcdTest, BinaryPropertiesMatchTheirFiles) {
  std::map<std::string, std::vector<CodepointRange>> props;
  for (const char* file : {"PropList.txt", "DerivedCoreProperties.txt"}) {
    for (const auto& f : read_ucd(file)) {
      // Rows with a third field give a property a value, so they are not plain yes-or-no
      // properties.
      if (f.size() != 2) continue;
      auto [lo, hi] = range_of(f[0]);
      props[f[1]].push_back({lo, hi});
    }
  }
  for (const char* name : {"White_Space", "Alphabetic", "Uppercase", "Lowercase", "Math",
                           "Hex_Digit", "Ideographic", "ID_Start", "Dash"}) {
    auto got = class_by_name(name);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(*got, CodepointClass(props[name])) << name;
  }
  CodepointClass upper(props["Uppercase"]);
  // Steps through each code point below U+20000, then each 97th, which keeps the loop short over
  // the sparse upper planes.
  for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x20000 ? 1 : 97)) {
    ASSERT_EQ(is_uppercase(c), upper.contains(c)) << uint32_t(c);
  }
}

TEST_F(UcdTest, SimpleCaseFoldingMatchesCaseFolding) {
  size_t checked = 0;
  for (const auto& f : read_ucd("CaseFolding.txt")) {
    // C and S rows make up simple folding. F rows map to several characters and T rows are for
    // Turkic languages, so neither belongs in the table.
    if (f[1] != "C" && f[1] != "S") continue;
    auto from = char32_t(std::stoul(f[0], nullptr, 16));
    auto to = char32_t(std::stoul(f[2], nullptr, 16));
    auto a = simple_case_folds(from);
    auto b = simple_case_folds(to);
    // Checked in both directions, because the file lists only the mapping to the folded form while
    // the table must lead from each member to the others: K finds k, and k finds K.
    EXPECT_NE(std::find(a.begin(), a.end(), to), a.end()) << uint32_t(from);
    EXPECT_NE(std::find(b.begin(), b.end(), from), b.end()) << uint32_t(to);
    ++checked;
  }
  EXPECT_GT(checked, 1400u);
}

// Covers case, spaces, underscores, the "is" prefix and short aliases such as "grek". The errors
// tell two failures apart: "sc" is a known property with an unknown value, while "foo" is not a
// known property at all.
TEST(UnicodeLookup, NamesMatchLoosely) {
  CodepointClass greek = *class_by_name_value("scx", "Greek");
  EXPECT_EQ(*class_by_name("greek"), greek);
  EXPECT_EQ(*class_by_name("Is Greek"), greek);
  EXPECT_EQ(*class_by_name_value("Script_Extensions", "grek"), greek);
  EXPECT_TRUE(class_by_name_value("sc", "Greek")->contains(0x3B1));
  EXPECT_EQ(*class_by_name("Lu"), *class_by_name("uppercase letter"));
  EXPECT_EQ(*class_by_name("Lu"), *class_by_name_value("General_Category", "Lu"));
  EXPECT_EQ(*class_by_name("WSpace"), *class_by_name("White_Space"));
  EXPECT_EQ(*class_by_name("Any"), CodepointClass::full());
  EXPECT_EQ(*class_by_name("ASCII"), CodepointClass::of(0, 0x7F));
  // U+0378 is an unassigned code point inside the Greek block.
  EXPECT_FALSE(class_by_name("Assigned")->contains(0x378));
  EXPECT_TRUE(class_by_name("Assigned")->contains('a'));
  EXPECT_EQ(class_by_name("NoSuchThing").error(), LookupError::PropertyNotFound);
  EXPECT_EQ(class_by_name_value("sc", "Klingon").error(), LookupError::ValueNotFound);
  EXPECT_EQ(class_by_name_value("foo", "Greek").error(), LookupError::PropertyNotFound);
}

TEST(UnicodeLookup, PerlClassesAndFolding) {
  EXPECT_TRUE(is_word_char('_'));
  EXPECT_TRUE(is_word_char(0xE9));
  EXPECT_TRUE(is_word_char(0x0663));   // ARABIC-INDIC DIGIT THREE
  EXPECT_TRUE(is_word_char(0x203F));   // UNDERTIE, connector punctuation
  EXPECT_TRUE(is_word_char(0x200D));   // ZERO WIDTH JOINER
  EXPECT_FALSE(is_word_char('-'));
  EXPECT_FALSE(is_word_char(0x3000));
  EXPECT_TRUE(perl_digit().contains(0x0663));
  EXPECT_TRUE(perl_space().contains(0x3000));
  EXPECT_EQ(simple_case_folds('k'), (std::vector<char32_t>{'K', 0x212A}));
  // The order matters in this comparison: simple_case_folds sorts its result and leaves out the
  // character asked for.
  EXPECT_EQ(simple_case_folds(0x3B8), (std::vector<char32_t>{0x398, 0x3D1, 0x3F4}));
  EXPECT_TRUE(simple_case_folds('1').empty());
  CodepointClass k = CodepointClass::of('k', 'k');
  k.case_fold_simple();
  // Unlike simple_case_folds, folding a class keeps its original member, so k stays beside K and
  // U+212A.
  EXPECT_EQ(k, CodepointClass({{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}}));
}

}  // namespace
}  // namespace rx::unicode
