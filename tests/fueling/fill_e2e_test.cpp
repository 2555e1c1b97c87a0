// End to end: the real tavrin_optimal on the small example case in a temporary folder, with grids
// written by tavrin_grids; its status sequence, console, exit status and the three result files of
// each sweep point compared column by column with the committed reference files.
//
// Paths of the two programs, the example and the reference folder come from the build
// (TAVRIN_OPTIMAL, TAVRIN_GRIDS, TAVRIN_SMALL_CASE, TAVRIN_REFERENCE_DIR).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fueling/program_case.h"
#include "tests/support/program_run.h"
#include "tests/support/split_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tavrin::read_file;
using tavrin::run_command;
using tavrin::set_sheet_value;
using tavrin::shell_quoted;
using tavrin::split;
using tavrin::write_file;

// Result values are printed with three decimals (one or two in a few places); a difference of up
// to two units in the third decimal, or a relative difference of 1e-4, counts as equal.
constexpr double kRelTol = 1.0e-4;
constexpr double kAbsTol = 2.0e-3;

// Result files of the small case: one time series, summary and line record per sweep point.
const char* const kResultFiles[] = {
    "CHSS7.0L_Tamb=30.0C_Tcool=-40.0C_Pini=20.0MPa.csv",
    "t-final_CHSS7.0L_Tamb=30.0C_Tcool=-40.0C_Pini=20.0MPa.csv",
    "__t-final_CHSS7.0L_Tamb=30.0C_Tcool=-40.0C_Pini=20.0MPa.dat",
    "CHSS7.0L_Tamb=30.0C_Tcool=-30.0C_Pini=20.0MPa.csv",
    "t-final_CHSS7.0L_Tamb=30.0C_Tcool=-30.0C_Pini=20.0MPa.csv",
    "__t-final_CHSS7.0L_Tamb=30.0C_Tcool=-30.0C_Pini=20.0MPa.dat",
};

bool parse_number(const std::string& text, double& value) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && *end == '\0';
}

// Compares two result files cell by cell: lines split at the field separators (comma or tab);
// fields that are numbers on both sides must agree within the tolerance, all others exactly.
// Returns the first mismatches as readable text, empty when the files agree.
std::string compare_result_files(const std::string& expected, const std::string& got,
                                 const std::string& name) {
  std::ostringstream report;
  int mismatches = 0;
  const auto exp_lines = split(expected, '\n');
  const auto got_lines = split(got, '\n');
  if (exp_lines.size() != got_lines.size()) {
    report << name << ": " << exp_lines.size() << " lines expected, got " << got_lines.size() << "\n";
  }
  const std::size_t rows = std::min(exp_lines.size(), got_lines.size());
  for (std::size_t r = 0; r < rows && mismatches < 10; ++r) {
    const char sep = exp_lines[r].find('\t') != std::string::npos ? '\t' : ',';
    const auto e = split(exp_lines[r], sep);
    const auto g = split(got_lines[r], sep);
    if (e.size() != g.size()) {
      report << name << " row " << r + 1 << ": " << e.size() << " columns expected, got " << g.size() << "\n";
      ++mismatches;
      continue;
    }
    for (std::size_t c = 0; c < e.size(); ++c) {
      double x = 0.0;
      double y = 0.0;
      bool equal = false;
      if (parse_number(e[c], x) && parse_number(g[c], y)) {
        equal = std::fabs(x - y) <= std::max(kRelTol * std::fabs(x), kAbsTol);
      } else {
        equal = e[c] == g[c];
      }
      if (!equal) {
        report << name << " row " << r + 1 << ", column " << c + 1 << ": expected " << e[c] << ", got "
               << g[c];
        if (parse_number(e[c], x) && parse_number(g[c], y) && x != 0.0) {
          report << " (relative error " << std::fabs(x - y) / std::fabs(x) << ")";
        }
        report << "\n";
        if (++mismatches >= 10) break;
      }
    }
  }
  return report.str();
}

// Grids written once for all tests of this program.
class FillEndToEnd : public tavrin::testing_support::ProgramCase {
 protected:
  // Runs tavrin_optimal in the case folder with its default configuration file "Inf.txt".
  int run_optimal() const { return run(TAVRIN_OPTIMAL, ""); }

  std::string small_sheet() const { return read_file(fs::path(TAVRIN_SMALL_CASE) / "sheet.csv"); }
};

// The status file as a named pipe: every status the program writes is read as it is written, so
// the whole sequence can be checked.
TEST_F(FillEndToEnd, SmallCaseMatchesTheReferenceFiles) {
  prepare(small_sheet(), "status.fifo");
  const fs::path fifo = dir_.path() / "status.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> writes;
  std::thread reader([&] {
    for (;;) {
      const int fd = open(fifo.c_str(), O_RDONLY);
      if (fd < 0) return;
      std::string text;
      char buf[64];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
      close(fd);
      if (text.empty()) return;  // woken by the test after the program ended
      writes.push_back(text);
      if (text == "1") return;
    }
  });
  const int rc = run_optimal();
  // Wake the reader if the program ended without writing "1".
  const int wake = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (wake >= 0) close(wake);
  reader.join();

  EXPECT_EQ(rc, 0) << errors();
  EXPECT_EQ(errors(), "");
  // A write that follows the previous one before the reader has seen its end of file arrives in the
  // same read ("0-1"): the codes themselves carry no separator, so split what was read into codes.
  std::vector<std::string> codes;
  for (const std::string& text : writes) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = text[i] == '-' ? 2 : 1;
      codes.push_back(text.substr(i, n));
      i += n;
    }
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"0", "-1", "1"}));

  // Console: the status screens and the closing line of each exporting run.
  const std::string text = console();
  EXPECT_NE(text.find("Tamb: 30.0 C\nTprecool: -40.0 C\nPini: 20.0 MPa\n\nAPRRstandard: -- MPa/min\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r******************* Iteration #1: "), std::string::npos);
  EXPECT_NE(text.find("\r******************* Exporting data: 100.0 % *******************35.000  20.000  "),
            std::string::npos);

  // The three files of each sweep point and nothing else.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), std::size(kResultFiles));
  for (const char* name : kResultFiles) {
    const fs::path got = out() / name;
    const fs::path expected = fs::path(TAVRIN_REFERENCE_DIR) / name;
    ASSERT_TRUE(fs::exists(got)) << name;
    ASSERT_TRUE(fs::exists(expected)) << name;
    EXPECT_EQ(compare_result_files(read_file(expected), read_file(got), name), "");
  }
}

TEST_F(FillEndToEnd, MissingSheetEndsWithStatusMinusOne) {
  write_run_config("no_such_sheet.csv");
  EXPECT_EQ(run_optimal(), 255);  // exit status -1
  EXPECT_EQ(console(),
            "no_such_sheet.csv The file can not be found. Please check the file location and name.\n");
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "0");
}

TEST_F(FillEndToEnd, UnsupportedSocModeStopsWithOneMessage) {
  prepare(set_sheet_value(small_sheet(), 3, "1"));
  EXPECT_NE(run_optimal(), 0);
  const std::string err = errors();
  EXPECT_NE(err.find("sheet.csv:4: soc_reference_mode (row 3) must be 0, 2, 3 or 4, got 1\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(split(err, '\n').size(), 2u) << err;  // one line
  EXPECT_TRUE(fs::is_empty(out()));
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "0");  // found before the grids are loaded
}

// A summary folder that does not exist: the search runs, the exporting run writes its time
// series, the summary cannot be created; the program stops naming the path and leaves no result
// file behind.
TEST_F(FillEndToEnd, UncreatableSummaryLeavesNoResultFile) {
  std::string sheet = set_sheet_value(small_sheet(), 8, "-40");  // one sweep point
  sheet = set_sheet_value(sheet, 12, "100");                     // accepted on the first run
  sheet = set_sheet_value(sheet, 14, "1");                       // no flow limit
  prepare(sheet);
  write_run_config("sheet.csv", "status.txt", "missing/");
  EXPECT_NE(run_optimal(), 0);
  EXPECT_EQ(
      errors(),
      "missing/t-final_CHSS7.0L_Tamb=30.0C_Tcool=-40.0C_Pini=20.0MPa.csv: cannot create the result file (No "
      "such file or directory)\n");
  EXPECT_TRUE(fs::is_empty(out()));
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "-1");
}

// The small case with a third tank (tank #5 on the receptacle) and a hose-pressure limit of 28.1 MPa,
// a little above what the tanks reach, with the ramp-rate floor at 5 MPa/min. After APRRstandard
// (40 MPa/min) and APRRmfr, the hose-pressure search's secant step leads below zero; the search
// steps to the floor, where the ending hose pressure still exceeds the limit: the point ends with one
// message, writes no result files, and the sweep finishes with exit status 4.
TEST_F(FillEndToEnd, ThreeTanksWithAHoseLimitTheFloorCannotMeet) {
  std::string sheet = set_sheet_value(small_sheet(), 8, "-40");  // one sweep point
  sheet = set_sheet_value(sheet, 10, "5");                       // floor
  sheet = set_sheet_value(sheet, 15, "28.1");                    // hose-pressure limit
  std::string third;
  for (const std::string& line : split(sheet, '\n')) {
    auto f = split(line, ',');
    if (f.size() < 12) continue;
    if (f[0] == "Receptacle" && f[3] == "28") {
      sheet.replace(sheet.find(line), line.size(), line.substr(0, line.size() - 5) + "3,1,0");
    }
    // Tank 7's line, valve and tank become tank 5's: components 7 and 8, elements 11 to 13.
    const bool line_or_valve = f[0] == "Tank 7 line" || f[0] == "Tank 7 valve";
    if (!line_or_valve && f[0] != "Tank 7") continue;
    f[4] = line_or_valve ? "7" : "8";
    f[5] = f[0] == "Tank 7 line" ? "11" : f[0] == "Tank 7 valve" ? "12" : "13";
    f[10] = line_or_valve ? "2" : "7";
    if (f[0] == "Tank 7 line" && f[3] == "5") f[2] = "1.0";  // length
    if (f[0] == "Tank 7" && f[3] == "11") f[2] = "0.0025";   // volume
    if (f[0] == "Tank 7" && f[3] == "100") f[2] = "5";       // tank number
    std::string joined;
    for (std::size_t i = 0; i < f.size(); ++i) joined += (i > 0 ? "," : "") + f[i];
    third += joined + "\n";
  }
  if (sheet.back() != '\n') sheet.push_back('\n');
  prepare(sheet + third);
  EXPECT_EQ(run_optimal(), 4);
  EXPECT_EQ(
      errors(),
      "Tprecool -40.0 C, fill run #6: the APRRhosepress search ends without an answer: at the floor of 5 "
      "MPa/min the ending hose pressure is 28.1439 MPa, above the hose pressure limit of 28.1 MPa less "
      "its 0.01 MPa margin; no ramp rate the search may use meets it, so this sweep point has no result "
      "files\n");
  EXPECT_TRUE(fs::is_empty(out()));
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "1");
  // The last screen shows the two ramp rates found and none for the hose pressure.
  const std::string text = console();
  EXPECT_NE(text.find("APRRstandard: 40.000 MPa/min\nAPRRmfr: 18.126 MPa/min\nAPRRhosepress: -- MPa/min\n\n"),
            std::string::npos)
      << text.substr(text.size() > 400 ? text.size() - 400 : 0);
}

// The sweep split into its points, each run on its own with the search state the point before left
// (--point, --carry-in, --carry-out): every result file equals the whole sweep's, byte for byte. The
// case makes the carried state matter: from 80 MPa/min the search of the point at -40 degC bisects
// down to the floor of 43 MPa/min, so the point at -30 degC starts from 43 MPa/min (where its first
// fill stays below the target and is accepted), not from the sheet's 80 MPa/min.
TEST_F(FillEndToEnd, PointsRunAloneFromTheCarriedStateGiveTheSweepsBytes) {
  std::string sheet = set_sheet_value(small_sheet(), 10, "43");  // floor
  sheet = set_sheet_value(sheet, 11, "80");                      // initial ramp rate
  sheet = set_sheet_value(sheet, 12, "60.1");                    // target temperature
  sheet = set_sheet_value(sheet, 14, "1");                       // no flow limit
  prepare(sheet);
  const std::string program = shell_quoted(TAVRIN_OPTIMAL);
  const std::string cd = "cd " + shell_quoted(dir_.path()) + " && ";
  ASSERT_EQ(run_command(cd + program + " Inf.txt --carry-out whole.txt > /dev/null 2> stderr.txt"), 0)
      << errors();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out())) names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 6U);
  fs::rename(out(), dir_.path() / "whole");

  for (int k = 1; k <= 2; ++k) {
    fs::create_directory(out());
    const std::string carry_in = k == 1 ? "" : " --carry-in carry1.txt";
    ASSERT_EQ(run_command(cd + program + " Inf.txt --point " + std::to_string(k) + carry_in +
                          " --carry-out carry" + std::to_string(k) + ".txt > /dev/null 2> stderr.txt"),
              0)
        << errors();
    EXPECT_EQ(read_file(dir_.path() / "status.txt"), "1");
    fs::rename(out(), dir_.path() / ("point" + std::to_string(k)));
  }
  for (const std::string& name : names) {
    const bool first = name.find("Tcool=-40.0C") != std::string::npos;
    const fs::path got = dir_.path() / (first ? "point1" : "point2") / name;
    ASSERT_TRUE(fs::exists(got)) << name;
    EXPECT_EQ(read_file(got), read_file(dir_.path() / "whole" / name)) << name;
  }
  // Point 1 hands over 43 MPa/min exactly; the state after point 2 is the whole sweep's.
  EXPECT_EQ(split(read_file(dir_.path() / "carry1.txt"), '\n')[0], "aprr_start 0x1.58p+5");
  EXPECT_EQ(read_file(dir_.path() / "carry2.txt"), read_file(dir_.path() / "whole.txt"));
  EXPECT_EQ(split(read_file(dir_.path() / "carry2.txt"), '\n')[5], "read aprr_start");

  // A point beyond the sweep, and a carry file that is not one, stop before any fill run.
  fs::create_directory(out());
  EXPECT_EQ(run_command(cd + program + " Inf.txt --point 3 > /dev/null 2> stderr.txt"), 1);
  EXPECT_EQ(errors(),
            "tavrin_optimal: --point 3, but the sweep from -40 to -30 degC in steps of 10 K has 2 points\n");
  write_file(dir_.path() / "bad.txt", "aprr_start 43\naprr_prev 0x1.58p+5\nresid_prev_std 0.5 degC\n");
  EXPECT_EQ(run_command(cd + program + " Inf.txt --carry-in bad.txt > /dev/null 2> stderr.txt"), 1);
  EXPECT_EQ(errors(), "bad.txt:3: resid_prev_std needs exactly one number, found 2 entries\n");
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "0");
  EXPECT_TRUE(fs::is_empty(out()));
}

TEST(ResultFileComparison, ReportsRowColumnExpectedAndGot) {
  EXPECT_EQ(compare_result_files("a,b\n1,2.000\n", "a,b\n1,2.001\n", "f"), "");
  EXPECT_EQ(compare_result_files("a,b\n1,2.000\n", "a,b\n1,2.010\n", "f"),
            "f row 2, column 2: expected 2.000, got 2.010 (relative error 0.005)\n");
  EXPECT_EQ(compare_result_files("x\t1.0\n", "y\t1.0\n", "g"), "g row 1, column 1: expected x, got y\n");
  EXPECT_NE(compare_result_files("1\n2\n", "1\n", "h"), "");
}

}  // namespace
