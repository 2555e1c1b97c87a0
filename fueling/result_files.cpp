// Names of the result files of the fueling programs, and their creation and closing.
#include "fueling/result_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/run_program.h"
#include "fueling/station_log.h"

namespace tavrin {

namespace {

// Name of result file `which` of a run told apart by `run` ("Tcool=-40.0C", "Log=leak_check"),
// whose summary and record names start with `kind` ("t-final_", "replay_").
std::string file_name(const FillState& s, ResultFile which, const char* kind, const std::string& run) {
  // The defaults give the summary name: summary_prefix, the given kind and ".csv". The other cases
  // change only what differs from it.
  const std::string* prefix = &s.config.summary_prefix;
  const char* lead = "";
  const char* extension = ".csv";
  switch (which) {
    case ResultFile::kTimeSeries:
      prefix = &s.config.series_prefix;
      // The time series carries no kind, so a sweep point and a replay differ there only by the
      // run text.
      kind = "";
      break;
    case ResultFile::kSummary:
      break;
    case ResultFile::kLineRecord:
      // The record puts "__" before the kind. With kind "replay_" the name becomes
      // "__replay_CHSS…_Pini=….dat" after summary_prefix.
      lead = "__";
      extension = ".dat";
      break;
  }
  char name[400];
  std::snprintf(name, sizeof name, "%s%sCHSS%.1fL_Tamb=%.1fC_%s_Pini=%.1fMPa%s", lead, kind, chss_litres(s),
                s.sheet.ambient_temp, run.c_str(), pini_mpa(s), extension);
  return *prefix + name;
}

[[noreturn]] void file_error(const std::string& path, const char* what, int err) {
  std::string text = path + ": " + what;
  if (err != 0) text += std::string(" (") + std::strerror(err) + ")";
  throw RunStop(text);
}

}  // namespace

std::string result_file_name(const FillState& s, ResultFile which) {
  char run[400];
  std::snprintf(run, sizeof run, "Tcool=%.1fC", s.precool_temp);
  return file_name(s, which, "t-final_", std::string(run));
}

std::string replay_log_name(const std::string& log_path) {
  std::string name = log_path;
  // Both slash kinds count as folder separators. Example: "data/leak check.v2.csv" loses "data/",
  // then ".csv", then its space, giving "leak_check.v2".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  // dot > 0 keeps a name whose only dot is its first character, such as ".log", whole instead of
  // emptying it.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (char& ch : name) {
    const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                      ch == '.' || ch == '_' || ch == '+' || ch == '-';
    if (!keep) ch = '_';
  }
  if (name.size() > kMaxLogNameLength) name.resize(kMaxLogNameLength);
  // A path ending in a separator leaves nothing, so a fixed name keeps the file name well formed.
  if (name.empty()) name = "log";
  return name;
}

std::string replay_file_name(const FillState& s, const StationLog& log, ResultFile which) {
  return file_name(s, which, "replay_", "Log=" + replay_log_name(log.source));
}

std::FILE* create_result_file(const std::string& path) {
  // errno is cleared first so that a reason left by an earlier call is not reported as this one's.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) file_error(path, "cannot create the result file", errno);
  return f;
}

void close_result_file(std::FILE* f, const std::string& path) {
  // The error flag is read before fclose, since the stream may not be used once closed.
  const bool write_failed = std::ferror(f) != 0;
  errno = 0;
  const bool close_failed = std::fclose(f) != 0;
  // errno is saved before remove can change it. A write error with a good close reports no reason.
  const int err = errno;
  if (write_failed || close_failed) {
    std::remove(path.c_str());
    file_error(path, "cannot write the result file", close_failed ? err : 0);
  }
}

}  // namespace tavrin
