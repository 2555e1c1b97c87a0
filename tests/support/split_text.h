// Test support: a text cut at every separator, keeping empty fields (a trailing separator gives a last
// empty field), so tests can address lines of a file and fields of a line by position.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

inline std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (const char ch : text) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

}  // namespace tavrin
