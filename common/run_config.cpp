// Run-configuration file and status file.
#include "common/run_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavrin {

namespace {

// The whole stream as text, with every CR that precedes a LF dropped (files written with CRLF
// line ends read like LF files).
std::string slurp_text(std::istream& in) {
  std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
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
  const std::string text = slurp_text(in);
  RunConfig cfg;
  cfg.source = source;
  std::size_t pos = 0;
  int line = 1;
  int found = 0;
  for (int entry = 1; entry <= 7; ++entry) {
    if (entry > 1) {
      // White space (blank lines, leading blanks) before every entry but the first is skipped.
      while (pos < text.size() && is_space(text[pos])) {
        if (text[pos] == '\n') ++line;
        ++pos;
      }
    }
    if (pos >= text.size() || text[pos] == '\n') break;  // end of file, or an empty first line
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::size_t len = end - pos;
    if (len > kMaxConfigLine) {
      throw InputError(format_error(":%ld: line of %ld characters, at most 2999 allowed", source, line,
                                    static_cast<long>(len)));
    }
    cfg.*kEntries[entry] = text.substr(pos, len);
    cfg.entry_line[static_cast<std::size_t>(entry)] = line;
    ++found;
    pos = end;
    if (pos < text.size()) {  // consume the line end
      ++pos;
      ++line;
    }
  }
  if (found < 7) {
    throw InputError(format_error(": expected 7 non-empty lines, found %ld", source, found, 0));
  }
  // The optional heat_transfer line: the first non-blank line after the seven entries, when it
  // starts with that word; any other text after the entries is ignored, as it always was.
  while (pos < text.size() && is_space(text[pos])) {
    if (text[pos] == '\n') ++line;
    ++pos;
  }
  if (text.compare(pos, 13, "heat_transfer") == 0 && (pos + 13 == text.size() || is_space(text[pos + 13]))) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (end - pos > kMaxConfigLine) {
      throw InputError(format_error(":%ld: line of %ld characters, at most 2999 allowed", source, line,
                                    static_cast<long>(end - pos)));
    }
    cfg.heat = parse_heat_transfer_line(text.substr(pos, end - pos), source, line);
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
