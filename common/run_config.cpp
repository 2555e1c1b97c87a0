// Run-configuration file and status file.
#include "common/run_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/text_input.h"

namespace tavrin {

namespace {

// The next line with a character other than white space, and the index of that character; false
// at the end of the input. An entry or the heat_transfer line starts there.
bool next_text_line(std::istream& in, std::string& line, int& line_no, std::size_t& start) {
  // The entries are names as written: a CR ending a last line without LF is part of the name.
  while (read_line(in, line, line_no, CarriageReturn::before_newline)) {
    start = skip_blanks(line, Blanks::white_space);
    if (start < line.size()) return true;
  }
  return false;
}

std::string format_error(const char* fmt, const std::string& source, long a, long b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return source + buf;
}

// Members holding entries 1..7.
constexpr std::string RunConfig::*kEntries[8] = {
    nullptr,
    &RunConfig::grid_dir,
    &RunConfig::sheet_path,
    &RunConfig::unused_line3,
    &RunConfig::result_path,
    &RunConfig::status_path,
    &RunConfig::series_prefix,
    &RunConfig::summary_prefix,
};

}  // namespace

std::string run_config_path(int argc, char** argv) {
  if (argc > 1 && argv[1] != nullptr) return argv[1];
  return "Inf.txt";
}

RunConfig read_run_config(std::istream& in, const std::string& source) {
  RunConfig cfg;
  cfg.source = source;
  std::string line;
  int line_no = 0;
  std::size_t start = 0;
  int found = 0;
  for (int entry = 1; entry <= 7; ++entry) {
    if (entry == 1) {
      // Entry 1 is the first line as it stands; an empty first line ends the read.
      if (!read_line(in, line, line_no, CarriageReturn::before_newline) || line.empty()) break;
      start = 0;
    } else if (!next_text_line(in, line, line_no, start)) {
      // White space (blank lines, leading blanks) before every entry but the first is skipped.
      break;
    }
    const std::size_t len = line.size() - start;
    if (len > kMaxConfigLine) {
      throw InputError(format_error(":%ld: line of %ld characters, at most 2999 allowed", source, line_no,
                                    static_cast<long>(len)));
    }
    cfg.*kEntries[entry] = line.substr(start);
    cfg.entry_line[static_cast<std::size_t>(entry)] = line_no;
    ++found;
  }
  if (found < 7) {
    throw InputError(format_error(": expected 7 non-empty lines, found %ld", source, found, 0));
  }
  // The optional heat_transfer line: the first non-blank line after the seven entries, when it
  // starts with that word; any other text after the entries is ignored, as it always was.
  if (next_text_line(in, line, line_no, start) && line.compare(start, 13, "heat_transfer") == 0 &&
      (start + 13 == line.size() || is_blank(line[start + 13], Blanks::white_space))) {
    const std::size_t len = line.size() - start;
    if (len > kMaxConfigLine) {
      throw InputError(format_error(":%ld: line of %ld characters, at most 2999 allowed", source, line_no,
                                    static_cast<long>(len)));
    }
    cfg.heat = parse_heat_transfer_line(line.substr(start), source, line_no);
  }
  check_path_fits(cfg, 1, std::strlen("Darray.csv"));
  check_path_fits(cfg, 2, 0);
  check_path_fits(cfg, 5, 0);
  return cfg;
}

void check_path_fits(const RunConfig& cfg, int entry, std::size_t appended) {
  if (entry < 1 || entry > 7) return;
  const std::size_t len = (cfg.*kEntries[entry]).size() + appended;
  if (len > kMaxPathLength) {
    throw InputError(format_error(":%ld: path of %ld characters, at most 511 allowed", cfg.source,
                                  cfg.entry_line[static_cast<std::size_t>(entry)], static_cast<long>(len)));
  }
}

RunConfig load_run_config(int argc, char** argv) {
  const std::string path = run_config_path(argc, argv);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw InputError(path + ": cannot open the run-configuration file (" + std::strerror(errno) + ")");
  }
  return read_run_config(in, path);
}

void write_status(const std::string& path, int code) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    throw InputError(path + ": cannot write the status file (" + std::strerror(errno) + ")");
  }
  std::fprintf(f, "%d", code);
  if (std::fclose(f) != 0) {
    throw InputError(path + ": cannot write the status file (" + std::strerror(errno) + ")");
  }
}

}  // namespace tavrin
