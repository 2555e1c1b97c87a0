// Test support for the end-to-end tests: running a program through the shell and editing a sheet's values.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/split_text.h"

namespace tavrin {

// Exit status of a shell command (-1 when it did not exit normally).
inline int run_command(const std::string& command) {
  const int rc = std::system(command.c_str());
  if (rc == -1 || !WIFEXITED(rc)) return -1;
  return WEXITSTATUS(rc);
}

// A path in single quotes for the shell.
inline std::string shell_quoted(const std::filesystem::path& p) {
  std::string text(1, '\'');
  text.append(p.string());
  text.push_back('\'');
  return text;
}

// Replaces the value (third field) of data row `row` (1-based, after the header) of a sheet.
inline std::string set_sheet_value(const std::string& sheet, int row, const std::string& value) {
  auto lines = split(sheet, '\n');
  auto fields = split(lines[static_cast<std::size_t>(row)], ',');
  fields[2] = value;
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(',');
    line.append(fields[i]);
  }
  lines[static_cast<std::size_t>(row)] = line;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out.append(lines[i]);
  }
  return out;
}

}  // namespace tavrin
