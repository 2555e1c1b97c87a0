// Reading text input files: lines with their numbers, blanks, comma-separated fields, whole-field
// numbers and the "file:line: " start of a message about a line.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Which carriage return read_line drops with the line end, so that files with CR LF line ends read
// like files with LF line ends.
enum class CarriageReturn {
  before_newline,  // only the CR of a CR LF pair; a CR ending an unterminated last line stays
  at_line_end,     // a CR that ends any line, the unterminated last line included
};

// Reads the next line of `in` into `line`, without its LF and the CR that `cr` drops (one CR at
// most: "a\r\r\n" reads as "a\r"), and counts it in line_no. Returns false, changing neither, at
// the end of the input.
bool read_line(std::istream& in, std::string& line, int& line_no, CarriageReturn cr);

// Which characters count as blanks.
enum class Blanks {
  space_tab,    // ' ' and '\t', trimmed off comma-separated fields
  white_space,  // the C locale's white space: ' ', '\t', '\n', '\v', '\f', '\r'
};

bool is_blank(char ch, Blanks blanks);

// Index of the first character of `text` that is not blank; text.size() when there is none.
std::size_t skip_blanks(std::string_view text, Blanks blanks);

// True for an empty text or one of blanks only.
inline bool is_blank_line(std::string_view text, Blanks blanks) {
  return skip_blanks(text, blanks) == text.size();
}

// `text` without its leading and trailing blanks.
std::string_view trim(std::string_view text, Blanks blanks);

// The fields of a line, split at every comma and not trimmed, in `fields` (views into `line`, which
// must outlive them). A line without a comma, an empty one included, is one field.
void split_fields(std::string_view line, std::vector<std::string_view>& fields);

// The whole of `text` as a finite number, read as std::strtod reads it in the C locale: leading
// white space, a sign, decimal or hexadecimal digits. False (`value` then holds no number to use) for an
// empty text, for characters strtod leaves (a NUL among them), and for an infinite or NaN result, which
// includes an overflow such as "1e400". An underflow reads as strtod's tiny or zero result.
bool parse_finite_number(std::string_view text, double& value);

// "source:line: ", the start of a message about one line of an input file.
std::string where(const std::string& source, int line);

}  // namespace tavrin
