// Reader of the measured station log of a replay.
#include "fueling/station_log.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_error.h"
#include "common/temperatures.h"
#include "common/text_input.h"

namespace tavrin {

namespace {

// Indexed by column number minus one, for the messages of the row loop.
constexpr const char* kColumnNames[3] = {"time", "pressure", "temperature"};
constexpr const char* kColumnsText = "time [s], pressure [MPa], temperature [degC]";

// A decimal number (an optional sign, digits, point, exponent); false for anything else, including
// an empty field.
bool parse_number(std::string_view text, double& value) {
  // from_chars takes no leading '+', so one is stripped first. A lone "+" then counts as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // ptr == end refuses trailing text such as "1.5x". from_chars also accepts inf and nan, which
  // the row loop refuses with its finiteness check.
  return ec == std::errc() && ptr == end;
}

[[noreturn]] void fail(const std::string& source, int line, const std::string& text) {
  throw InputError(where(source, line) + text);
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  out.append(text);
  out.push_back('\'');
  return out;
}

std::string format_g(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

StationLog read_station_log(std::istream& in, const std::string& source, double initial_pressure) {
  StationLog log;
  log.source = source;
  std::string text;
  int line_no = 0;
  std::vector<std::string_view> fields;

  // Header: column titles. A first line of numbers means the titles are missing.
  if (!read_line(in, text, line_no, CarriageReturn::at_line_end)) {
    throw InputError(source +
                     ": the station log is empty; expected a header line of column titles, then "
                     "rows of " +
                     kColumnsText);
  }
  std::string_view header = text;
  if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);  // byte-order mark
  split_fields(header, fields);
  const std::size_t header_columns = fields.size();
  double probe = 0.0;
  // Only the first field is probed: a first title that parses as a number makes the line count as
  // a data row.
  if (parse_number(trim(fields[0], Blanks::space_tab), probe)) {
    fail(source, 1,
         "no header line: the first line holds numbers; a station log starts with a line of "
         "column titles (" +
             std::string(kColumnsText) + ")");
  }
  if (header_columns < 3) {
    fail(source, 1,
         "the header has " + std::to_string(header_columns) + " column" + (header_columns == 1 ? "" : "s") +
             "; a station log has at least three: " + kColumnsText);
  }

  while (read_line(in, text, line_no, CarriageReturn::at_line_end)) {
    if (is_blank_line(text, Blanks::space_tab)) continue;  // blank lines carry no sample
    split_fields(text, fields);
    // Columns after the third are split but never read.
    if (fields.size() < 3) {
      fail(source, line_no,
           "expected at least 3 values (" + std::string(kColumnsText) + "), found " +
               std::to_string(fields.size()));
    }
    const std::string_view f[3] = {trim(fields[0], Blanks::space_tab), trim(fields[1], Blanks::space_tab),
                                   trim(fields[2], Blanks::space_tab)};
    double v[3] = {0.0, 0.0, 0.0};
    for (std::size_t c = 0; c < 3; ++c) {
      if (!parse_number(f[c], v[c])) {
        fail(source, line_no,
             std::string(kColumnNames[c]) + " (column " + std::to_string(c + 1) +
                 ") is not a number: " + quoted(f[c]));
      }
      if (!std::isfinite(v[c])) {
        fail(source, line_no,
             std::string(kColumnNames[c]) + " (column " + std::to_string(c + 1) +
                 ") is not a finite number: " + quoted(f[c]));
      }
    }
    const double t = v[0];
    if (log.time.empty()) {
      if (t != 0.0) fail(source, line_no, "the log must start at time 0 s, found " + quoted(f[0]));
    } else if (!(t > log.time.back())) {
      fail(source, line_no,
           "time " + quoted(f[0]) + " s is not after the time " + format_g(log.time.back()) + " s of line " +
               std::to_string(log.line.back()));
    }
    if (t > kMaxLogTime) {
      fail(source, line_no,
           "time " + quoted(f[0]) + " s is beyond the longest fill of " + format_g(kMaxLogTime) + " s");
    }
    if (!(v[1] > 0.0)) fail(source, line_no, "pressure " + quoted(f[1]) + " MPa is not above 0");
    if (!(v[2] > -kKelvinOffset)) {
      fail(source, line_no,
           "temperature " + quoted(f[2]) + " degC is not above absolute zero (-273.15 degC)");
    }
    // MPa to Pa: 35 MPa becomes 3.5e7 Pa, the unit of initial_pressure.
    const double p = v[1] * 1.0e6;
    // Only the first row is compared with initial_pressure; later rows are not.
    if (log.time.empty() && p < initial_pressure) {
      fail(source, line_no,
           "the station pressure " + quoted(f[1]) +
               " MPa at the start is below the tanks' initial pressure " +
               format_g(initial_pressure * 1.0e-6) + " MPa");
    }
    log.time.push_back(t);
    log.pressure.push_back(p);
    log.temperature.push_back(v[2] + kKelvinOffset);
    // The file line is kept per row so that a later message, such as the time-order one above, can
    // name the earlier row's line.
    log.line.push_back(line_no);
  }
  if (log.time.size() < 2) {
    // line_no is then the last line read, where the file ended.
    fail(source, line_no,
         "the log has " + std::to_string(log.time.size()) + " row" + (log.time.size() == 1 ? "" : "s") +
             " of samples; at least 2 are needed");
  }
  // Each series is built from the full rows and keeps its own breakpoints, so pressure and
  // temperature may merge different stretches.
  log.p_series = make_log_series(log.time, log.pressure);
  log.T_series = make_log_series(log.time, log.temperature);
  return log;
}

LogSeries make_log_series(const std::vector<double>& time, const std::vector<double>& value) {
  LogSeries s;
  s.time.push_back(time[0]);
  s.value.push_back(value[0]);
  for (std::size_t i = 1; i < time.size(); ++i) {
    // The slope runs from the last kept breakpoint, so a merged stretch gets one slope over its
    // whole span. Example: times 0, 1, 2, 3 with values 0, 2, 4, 5. Sample 1 is dropped (slopes 2
    // and 2) and sample 2 is kept (2 then 1). This leaves breakpoints 0, 2, 3, values 0, 4, 5 and
    // slopes 2, 1.
    const double slope = (value[i] - s.value.back()) / (time[i] - s.time.back());
    if (i + 1 < time.size()) {
      const double next = (value[i + 1] - value[i]) / (time[i + 1] - time[i]);
      // Only exactly equal slopes merge; a rounding difference keeps the sample as a breakpoint.
      if (next == slope) continue;  // straight on through sample i: the segment goes on
    }
    // The last sample is always pushed, so slope has one entry fewer than time, as
    // log_series_segment expects.
    s.slope.push_back(slope);
    s.time.push_back(time[i]);
    s.value.push_back(value[i]);
  }
  return s;
}

StationLog load_station_log(const std::string& path, double initial_pressure) {
  // errno is cleared so the message gives a reason only when the failed open set one.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    std::string text = path + ": cannot open the station log";
    if (err != 0) text += std::string(" (") + std::strerror(err) + ")";
    throw InputError(text);
  }
  return read_station_log(in, path, initial_pressure);
}

}  // namespace tavrin
