// Reading text input files: lines, blanks, fields, numbers and message prefixes.
#include "common/text_input.h"

#include <cmath>
#include <cstdlib>

namespace tavrin {

bool read_line(std::istream& in, std::string& line, int& line_no, CarriageReturn cr) {
  if (!std::getline(in, line)) return false;
  ++line_no;
  // getline stops at end of input, setting eof, only when no LF ended the line.
  const bool ended_by_newline = !in.eof();
  if ((ended_by_newline || cr == CarriageReturn::at_line_end) && !line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

bool is_blank(char ch, Blanks blanks) {
  if (ch == ' ' || ch == '\t') return true;
  return blanks == Blanks::white_space && (ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r');
}

std::size_t skip_blanks(std::string_view text, Blanks blanks) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i], blanks)) ++i;
  return i;
}

std::string_view trim(std::string_view text, Blanks blanks) {
  text.remove_prefix(skip_blanks(text, blanks));
  while (!text.empty() && is_blank(text.back(), blanks)) text.remove_suffix(1);
  return text;
}

void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

bool parse_finite_number(std::string_view text, double& value) {
  if (text.empty()) return false;
  // strtod needs a terminated string, and must not read on past the field.
  const std::string field(text);
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  return end == field.c_str() + field.size() && std::isfinite(value);
}

std::string where(const std::string& source, int line) {
  return source + ":" + std::to_string(line) + ": ";
}

}  // namespace tavrin
