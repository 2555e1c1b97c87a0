// Line reading, blanks, fields and whole-field numbers shared by the input readers.
#include "common/text_input.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {
namespace {

using namespace std::string_view_literals;

// Every line of `text` as read_line reads it, each prefixed with its number ("1:a").
std::vector<std::string> lines_of(const std::string& text, CarriageReturn cr) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string line;
  int line_no = 0;
  while (read_line(in, line, line_no, cr)) out.push_back(std::to_string(line_no) + ":" + line);
  return out;
}

TEST(TextInput, LineEnds) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V before_newline;
    V at_line_end;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"\n", {"1:"}, {"1:"}},
      {"a\nb\n", {"1:a", "2:b"}, {"1:a", "2:b"}},
      {"a\r\n\r\nb", {"1:a", "2:", "3:b"}, {"1:a", "2:", "3:b"}},
      // One CR goes with the LF; a CR inside a line is text.
      {"a\r\r\nb\rc\n", {"1:a\r", "2:b\rc"}, {"1:a\r", "2:b\rc"}},
      // A last line without LF: only at_line_end drops its final CR.
      {"a\nb\r", {"1:a", "2:b\r"}, {"1:a", "2:b"}},
      {"\r", {"1:\r"}, {"1:"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(c.text, CarriageReturn::before_newline), c.before_newline) << c.text;
    EXPECT_EQ(lines_of(c.text, CarriageReturn::at_line_end), c.at_line_end) << c.text;
  }
}

TEST(TextInput, BlanksAreSpaceAndTabOrAllWhiteSpace) {
  const std::string_view white = " \t\v\f\r";
  EXPECT_TRUE(is_blank_line("", Blanks::space_tab));
  EXPECT_TRUE(is_blank_line(" \t ", Blanks::space_tab));
  EXPECT_FALSE(is_blank_line(white, Blanks::space_tab));
  EXPECT_TRUE(is_blank_line(white, Blanks::white_space));
  EXPECT_FALSE(is_blank_line(" \t\0"sv, Blanks::white_space));
  EXPECT_FALSE(is_blank_line(" \xA0", Blanks::white_space));  // a byte of a UTF-8 no-break space
  EXPECT_EQ(skip_blanks(" \t\vx ", Blanks::space_tab), 2U);
  EXPECT_EQ(skip_blanks(" \t\vx ", Blanks::white_space), 3U);
  EXPECT_EQ(trim(" \t1.5 \t", Blanks::space_tab), "1.5");
  EXPECT_EQ(trim("\v1.5\r", Blanks::space_tab), "\v1.5\r");
  EXPECT_EQ(trim("\v1.5\r", Blanks::white_space), "1.5");
  EXPECT_EQ(trim(" \t ", Blanks::space_tab), "");
}

TEST(TextInput, FieldsSplitAtEveryCommaUntrimmed) {
  std::vector<std::string_view> fields{"left over"};
  split_fields("", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{""}));
  split_fields("a, b ,,", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", " b ", "", ""}));
  split_fields(",x", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"", "x"}));
}

TEST(TextInput, WholeFieldFiniteNumbers) {
  struct Case {
    std::string_view text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},
      {"-2e3", true, -2000.0},
      {"+.5", true, 0.5},
      {"5.", true, 5.0},
      {"0x1.8p+1", true, 3.0},       // hexadecimal, as the carry file writes its numbers
      {" \v\t7", true, 7.0},         // leading white space is strtod's to skip
      {"4.9e-324", true, 4.9e-324},  // the smallest subnormal
      {"", false, 0.0},
      {" ", false, 0.0},
      {"1.5x", false, 0.0},
      {"1.5 ", false, 0.0},  // trailing blanks are the caller's to trim
      {"1,5", false, 0.0},
      {"1e400", false, 0.0},  // overflow
      {"-1e400", false, 0.0},
      {"inf", false, 0.0},
      {"nan", false, 0.0},
      {"NaN", false, 0.0},
      {"1\0"sv, false, 0.0},  // a NUL ends strtod's reading, not the field
      {"- 1", false, 0.0},
  };
  for (const Case& c : cases) {
    double v = -99.0;
    EXPECT_EQ(parse_finite_number(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // An underflow is a number: strtod's result, zero or below the smallest normal double.
  double tiny = -1.0;
  EXPECT_TRUE(parse_finite_number("1e-400", tiny));
  EXPECT_TRUE(tiny >= 0.0 && tiny < DBL_MIN);
  // A field is read to its own end, never on into the text after it.
  const std::string_view line = "15,2";
  double v = 0.0;
  EXPECT_TRUE(parse_finite_number(line.substr(0, 1), v));
  EXPECT_EQ(v, 1.0);
}

TEST(TextInput, MessagePrefixNamesFileAndLine) {
  EXPECT_EQ(where("sheet.csv", 31), "sheet.csv:31: ");
}

}  // namespace
}  // namespace tavrin
