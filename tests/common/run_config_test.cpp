// Run-configuration reader and status file.
#include "common/run_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/input_error_of.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// Wraps the text in a stream named "Inf.txt", so every error message these tests expect begins
// with that name.
RunConfig parse(const std::string& text) {
  std::istringstream in(text);
  return read_run_config(in, "Inf.txt");
}

// Runs parse where it is expected to throw, and returns the message that input_error_of takes from
// the error.
std::string error_of(const std::string& text) {
  return input_error_of([&] { parse(text); });
}

// The eighth line, "extra", matches no field; only lines one to seven are checked, in order.
TEST(RunConfig, ReadsSevenEntriesInOrderAndIgnoresTheRest) {
  const RunConfig cfg = parse("grids/\nsheet.csv\nx3\nres.csv\nstatus.txt\nser_\nsum_\nextra\n");
  EXPECT_EQ(cfg.grid_dir, "grids/");
  EXPECT_EQ(cfg.sheet_path, "sheet.csv");
  EXPECT_EQ(cfg.unused_line3, "x3");
  EXPECT_EQ(cfg.result_path, "res.csv");
  EXPECT_EQ(cfg.status_path, "status.txt");
  EXPECT_EQ(cfg.series_prefix, "ser_");
  EXPECT_EQ(cfg.summary_prefix, "sum_");
}

TEST(RunConfig, WhiteSpaceRules) {
  // Blank lines between entries and leading blanks/tabs of entries 2..7 are dropped; trailing
  // blanks stay; leading blanks of entry 1 stay; a last line without line end is read.
  const RunConfig cfg =
      parse("  grids/ \n\n\nsheet.csv  \n \t x3\n\n  \t\nres.csv\nstatus.txt\nser_\n\tsum_");
  EXPECT_EQ(cfg.grid_dir, "  grids/ ");
  EXPECT_EQ(cfg.sheet_path, "sheet.csv  ");
  EXPECT_EQ(cfg.unused_line3, "x3");
  EXPECT_EQ(cfg.result_path, "res.csv");
  EXPECT_EQ(cfg.summary_prefix, "sum_");
  EXPECT_EQ(cfg.entry_line[2], 4);
  EXPECT_EQ(cfg.entry_line[4], 8);
}

// Adding a CR before each LF gives a text that differs from lf only in its line ends.
TEST(RunConfig, CrlfReadsLikeLf) {
  const std::string lf = "grids/\n\nsheet.csv \nx3\nres.csv\n  status.txt\nser_\nsum_\n";
  std::string crlf;
  for (char ch : lf) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  const RunConfig a = parse(lf);
  const RunConfig b = parse(crlf);
  EXPECT_EQ(a.grid_dir, b.grid_dir);
  EXPECT_EQ(a.sheet_path, b.sheet_path);
  EXPECT_EQ(b.sheet_path, "sheet.csv ");
  EXPECT_EQ(a.status_path, b.status_path);
  EXPECT_EQ(a.summary_prefix, b.summary_prefix);
  EXPECT_EQ(b.summary_prefix, "sum_");
}

TEST(RunConfig, OnlyACrBeforeALfIsPartOfTheLineEnd) {
  // Entries are names as written: a CR without its LF stays, also at the end of the file.
  const RunConfig cfg = parse("grids/\r\r\nsheet.csv\r\nx3\nres.csv\nstatus.txt\nser_\nsum_\r");
  // "grids/\r\r\n" loses only the CR next to the LF, so one CR stays in the entry.
  EXPECT_EQ(cfg.grid_dir, "grids/\r");
  EXPECT_EQ(cfg.sheet_path, "sheet.csv");
  EXPECT_EQ(cfg.summary_prefix, "sum_\r");
}

TEST(RunConfig, ErrorsNameFileLineAndProblem) {
  // The text ends after five entries, and the count found is reported.
  EXPECT_EQ(error_of("a/\nb\nc\nd\ne\n"), "Inf.txt: expected 7 non-empty lines, found 5");
  // An empty first line ends the read.
  EXPECT_EQ(error_of("\na/\nb\nc\nd\ne\nf\ng\n"), "Inf.txt: expected 7 non-empty lines, found 0");
  EXPECT_EQ(error_of(""), "Inf.txt: expected 7 non-empty lines, found 0");
  const std::string long_line(3000, 'x');
  EXPECT_EQ(error_of("a/\nb\n\n" + long_line + "\nd\ne\nf\ng\n"),
            "Inf.txt:4: line of 3000 characters, at most 2999 allowed");
  // Entry 1 plus the longest grid file name must fit in 511 characters.
  EXPECT_EQ(error_of(std::string(502, 'g') + "\nb\nc\nd\ne\nf\ng\n"),
            "Inf.txt:1: path of 512 characters, at most 511 allowed");
  // The reported length is entry 1 plus ten. 502 characters report 512, and 501 come to exactly
  // 511, which passes.
  EXPECT_NO_THROW(parse(std::string(501, 'g') + "\nb\nc\nd\ne\nf\ng\n"));
  // Entry 5 is checked against 511 on its own length, with no grid name added.
  EXPECT_EQ(error_of("a/\nb\nc\nd\n" + std::string(600, 's') + "\nf\ng\n"),
            "Inf.txt:5: path of 600 characters, at most 511 allowed");
}

TEST(RunConfig, LoadReadsInfTxtOrTheFirstArgument) {
  TempDir dir;
  // Relative names such as "Inf.txt" resolve inside the temporary directory while `here` is alive.
  const CurrentDir here(dir.path());
  std::ofstream("Inf.txt") << "g1/\ns1\n3\n4\n5\n6\n7\n";
  std::ofstream("other.txt") << "g2/\ns2\n3\n4\n5\n6\n7\n";
  char prog[] = "tavrin_optimal";
  char arg[] = "other.txt";
  char extra[] = "ignored";
  // Each argument array ends with nullptr, as a real argv does.
  char* no_args[] = {prog, nullptr};
  char* with_args[] = {prog, arg, extra, nullptr};
  EXPECT_EQ(load_run_config(1, no_args).grid_dir, "g1/");
  // With three arguments, only the first after the program name is read, and `source` records it.
  const RunConfig cfg = load_run_config(3, with_args);
  EXPECT_EQ(cfg.grid_dir, "g2/");
  EXPECT_EQ(cfg.source, "other.txt");

  char missing[] = "missing.txt";
  char* missing_args[] = {prog, missing, nullptr};
  EXPECT_EQ(input_error_of([&] { load_run_config(2, missing_args); }),
            "missing.txt: cannot open the run-configuration file (No such file or directory)");
}

TEST(StatusFile, EachWriteReplacesTheContentWithoutLineEnd) {
  TempDir dir;
  const std::string path = dir.file("status.txt");
  // Each write replaces the whole content. The three status constants write -1, 0 and 1.
  write_status(path, kStatusRunning);
  EXPECT_EQ(read_file(path), "-1");
  write_status(path, kStatusLoading);
  EXPECT_EQ(read_file(path), "0");
  write_status(path, kStatusFinished);
  EXPECT_EQ(read_file(path), "1");
  // A path in a directory that does not exist makes write_status throw InputError.
  EXPECT_THROW(write_status(dir.file("no/such/dir/status.txt"), 0), InputError);
}

}  // namespace
}  // namespace tavrin
