// Test support for the end-to-end tests of the fueling programs: property grids written once per
// test suite by the real tavrin_grids, and a case folder per test with its sheet and a run
// configuration, in which a program runs with its console and standard error kept in files.
//
// The test program defines TAVRIN_GRIDS, the path of tavrin_grids.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace tavrin::testing_support {

class ProgramCase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    grids_ = new TempDir();
    const int rc =
        run_command(shell_quoted(TAVRIN_GRIDS) + " " + shell_quoted(grids_->path()) + " > /dev/null");
    ASSERT_EQ(rc, 0) << "tavrin_grids failed";
  }
  static void TearDownTestSuite() {
    delete grids_;
    grids_ = nullptr;
  }

  // The run configuration Inf.txt of the case folder: the grids, the sheet file `sheet`, the
  // status file `status`, time series into out/ and summaries into `summaries`.
  void write_run_config(const std::string& sheet = "sheet.csv", const std::string& status = "status.txt",
                        const std::string& summaries = "out/") const {
    write_file(dir_.path() / "Inf.txt",
               grids_->path().string() + "/\n" + sheet + "\n-\n-\n" + status + "\nout/\n" + summaries + "\n");
  }

  // The sheet as sheet.csv, an empty out/ and the run configuration (see write_run_config).
  void prepare(const std::string& sheet, const std::string& status = "status.txt") const {
    write_file(dir_.path() / "sheet.csv", sheet);
    std::filesystem::remove_all(out());
    std::filesystem::create_directory(out());
    write_run_config("sheet.csv", status);
  }

  // Runs `program` with `args` in the case folder; returns its exit status.
  int run(const std::string& program, const std::string& args) const {
    return run_command("cd " + shell_quoted(dir_.path()) + " && " + shell_quoted(program) + " " + args +
                       " > console.txt 2> stderr.txt");
  }

  std::string console() const { return read_file(dir_.path() / "console.txt"); }
  std::string errors() const { return read_file(dir_.path() / "stderr.txt"); }
  std::filesystem::path out() const { return dir_.path() / "out"; }

  inline static TempDir* grids_ = nullptr;
  TempDir dir_;
};

}  // namespace tavrin::testing_support
