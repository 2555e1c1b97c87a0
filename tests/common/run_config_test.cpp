// Run-configuration reader and status file.
#include "common/run_config.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrin {
namespace {

RunConfig parse(const std::string& text) {
  std::istringstream in(text);
  return read_run_config(in, "Inf.txt");
}

TEST(RunConfig, ReadsSevenLinesInOrder) {
  const RunConfig cfg = parse("grids/\nsheet.csv\nx3\nres.csv\nstatus.txt\nser_\nsum_\n");
  EXPECT_EQ(cfg.grid_dir, "grids/");
  EXPECT_EQ(cfg.sheet_path, "sheet.csv");
  EXPECT_EQ(cfg.unused_line3, "x3");
  EXPECT_EQ(cfg.result_path, "res.csv");
  EXPECT_EQ(cfg.status_path, "status.txt");
  EXPECT_EQ(cfg.series_prefix, "ser_");
  EXPECT_EQ(cfg.summary_prefix, "sum_");
}

}  // namespace
}  // namespace tavrin
