// Parameter sheet reader and the tables derived from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_config.h"
#include "tests/support/input_error_of.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// One component line: value, param_id, component, element, column 8, column 9.
struct Line {
  double value;
  int id;
  int comp;
  int elem;
  // col8 becomes the tenth field and col9 the eleventh, the sheet's children and parent columns.
  // Both default to 0.
  double col8 = 0.0;
  double col9 = 0.0;
};

// Writes two text fields followed by ten numbers, as the reader expects. %.17g keeps every double
// exact. id, comp and elem are doubles here so a test can pass a fractional id such as 23.5.
std::string data_line(const char* name, double value, double id, double comp, double elem, double col8,
                      double col9) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s,desc,%.17g,%.17g,%.17g,%.17g,0,0,0,%.17g,%.17g,0\n", name, value, id,
                comp, elem, col8, col9);
  return buf;
}

// A sheet: header, 24 scalar rows (row r holds scalars[r-1] or 0, component 0), then the
// component lines.
std::string sheet_text(const std::vector<Line>& lines, const std::vector<double>& scalars = {}) {
  std::string text = "name,desc,value,id,comp,elem,c5,c6,c7,children,parent,c10\n";
  // The 24 scalar rows all name component 0. A sheet needs at least 25 data lines, so at least one
  // component line is always required.
  for (int r = 1; r <= 24; ++r) {
    const double v = r <= static_cast<int>(scalars.size()) ? scalars[static_cast<std::size_t>(r - 1)] : 0.0;
    text += data_line("scalar", v, 0, 0, 0, 0, 0);
  }
  for (const Line& l : lines) text += data_line("comp", l.value, l.id, l.comp, l.elem, l.col8, l.col9);
  return text;
}

class SheetTest : public ::testing::Test {
 protected:
  std::unique_ptr<ParameterSheet> sheet = std::make_unique<ParameterSheet>();

  // Both steps run with the same options, reading and then applying. Tests that read twice check
  // only values from the latest read.
  void read(const std::string& text, const SheetOptions& opts = kFuelingSheet) {
    std::istringstream in(text);
    read_parameter_sheet(*sheet, in, "sheet.csv", opts);
    apply_parameter_sheet(*sheet, opts);
  }

  std::string error_of(const std::string& text, const SheetOptions& opts = kFuelingSheet) {
    // Returns the thrown input error's message, or "(no error)" when read succeeds.
    return input_error_of([&] { read(text, opts); });
  }
};

// Line component 1 (pipe elements 1, 2, end fitting 3 with two children), line component 2 (pipe
// element 4, receptacle 5, parent 1) and tank component 3 (element 6, 35 MPa, tank number 7).
std::vector<Line> small_network() {
  // Twelve lines become rows 25..36. The id 23 line's col8 of 2 gives component 1 two children.
  // The id 2 value 35 sets the initial pressure, and the id 100 value 7 is the tank number.
  return {
      {0.01, 3, 1, 1},         {5.0, 5, 1, 1},        {0.01, 3, 1, 2},       {2.0, 5, 1, 2},
      {0.5, 23, 1, 3, 2.0, 0}, {0.01, 3, 2, 4, 0, 1}, {1.0, 5, 2, 4},        {0.7, 28, 2, 5, 1.0, 1},
      {35.0, 2, 3, 6, 0, 2},   {0.1, 11, 3, 6, 0, 2}, {1.0, 70, 3, 6, 0, 2}, {7.0, 100, 3, 6, 0, 2},
  };
}

TEST_F(SheetTest, ScalarRunParameters) {
  // s[k] is data row k + 1, which is physical line k + 2.
  std::vector<double> s(24, 0.0);
  s[0] = 25.0;     // ambient
  s[2] = 2.0;      // SOC reference mode
  s[3] = 100.0;    // fill target
  s[4] = 0.5;      // hottest tank decides
  s[6] = -40.0;    // sweep start
  s[7] = -20.0;    // sweep end
  s[8] = 10.0;     // sweep step
  s[9] = 3.0;      // lower bound
  s[10] = 30.0;    // initial APRR
  s[11] = 85.0;    // target temperature
  s[12] = 1.0;     // initial temperature rule
  s[13] = 0.06;    // peak flow
  s[14] = 87.5;    // hose limit
  s[15] = 1.0;     // precool ramp
  s[16] = 2.0;     // offset
  s[17] = 2.9995;  // valve model: integer part of 2.9995 + 0.001 = 3
  s[18] = 70.0;    // nominal end pressure
  read(sheet_text(small_network(), s));
  EXPECT_EQ(sheet->ambient_temp, 25.0);
  EXPECT_EQ(sheet->soc_reference_mode, 2.0);
  EXPECT_EQ(sheet->fill_target, 100.0);
  EXPECT_TRUE(sheet->end_on_hottest_tank);
  EXPECT_EQ(sheet->sweep_start, -40.0);
  EXPECT_EQ(sheet->sweep_end, -20.0);
  EXPECT_EQ(sheet->sweep_step, 10.0);
  EXPECT_EQ(sheet->aprr_lower_bound, 3.0);
  EXPECT_EQ(sheet->aprr_initial, 30.0);
  EXPECT_EQ(sheet->target_temp, 85.0);
  EXPECT_EQ(sheet->initial_temp_rule, 1.0);
  EXPECT_EQ(sheet->allowable_peak_flow, 0.06);
  EXPECT_EQ(sheet->hose_pressure_limit, 87.5);
  EXPECT_EQ(sheet->precool_ramp, 1.0);
  EXPECT_EQ(sheet->initial_temp_offset, 2.0);
  EXPECT_EQ(sheet->valve_model, 3);
  EXPECT_EQ(sheet->nominal_end_pressure, 70.0);

  s[4] = 0.0;     // not above 0: coldest tank decides
  s[17] = 2.998;  // 2.999 -> 2
  read(sheet_text(small_network(), s));
  EXPECT_FALSE(sheet->end_on_hottest_tank);
  EXPECT_EQ(sheet->valve_model, 2);
}

TEST_F(SheetTest, NetworkTables) {
  read(sheet_text(small_network()));
  EXPECT_EQ(sheet->nrows, 36);
  EXPECT_EQ(sheet->ncomp, 3);
  EXPECT_EQ(sheet->ntank_comps, 1);
  EXPECT_TRUE(sheet->comp_is_tank[3]);
  EXPECT_FALSE(sheet->comp_is_tank[1]);
  EXPECT_EQ(sheet->comp_first_elem[1], 1);
  EXPECT_EQ(sheet->comp_last_elem[1], 3);
  EXPECT_EQ(sheet->comp_first_elem[2], 4);
  EXPECT_EQ(sheet->comp_last_elem[2], 5);
  EXPECT_EQ(sheet->comp_first_elem[3], 6);
  EXPECT_EQ(sheet->comp_last_elem[3], 6);
  EXPECT_EQ(sheet->child_count[1], 2);
  EXPECT_EQ(sheet->child_count[2], 1);
  EXPECT_EQ(sheet->parent_component[2], 1);
  EXPECT_EQ(sheet->parent_component[3], 2);
  EXPECT_EQ(sheet->receptacle_component, 2);
  EXPECT_EQ(sheet->elem_component[4], 2);
  EXPECT_EQ(sheet->elem_component[6], 3);
  EXPECT_TRUE(sheet->elem_is_line[1]);
  EXPECT_FALSE(sheet->elem_is_line[3]);
  EXPECT_TRUE(sheet->elem_is_vessel[6]);
  EXPECT_EQ(sheet->param_table[2][5], 2.0);
  EXPECT_EQ(sheet->param_table[5][28], 0.7);
  EXPECT_EQ(sheet->param_table[6][11], 0.1);
  EXPECT_EQ(sheet->tank_numbers[1], 7);
  EXPECT_EQ(sheet->initial_pressure, 35.0e6);
  EXPECT_EQ(sheet->row_line[25], 26);
}

TEST_F(SheetTest, InitialPressureIsTheSmallestId2ValueCappedAt100MPa) {
  struct Case {
    std::vector<double> mpa;
    double expected_pa;
  };
  // No id 2 line gives the 100 MPa cap, 120 MPa is capped, and otherwise the smallest value wins
  // (10 and 5 give 5 MPa). Each id 2 line is paired with an id 70 line on the same element.
  const Case cases[] = {{{}, 1.0e8}, {{120.0}, 1.0e8}, {{10.0, 5.0}, 5.0e6}, {{50.0, 35.0}, 35.0e6}};
  for (const Case& c : cases) {
    std::vector<Line> lines = {{0.01, 3, 1, 1}, {0.5, 23, 1, 2}};
    int comp = 2;
    for (double p : c.mpa) {
      lines.push_back({p, 2, comp, comp + 1});
      lines.push_back({1.0, 70, comp, comp + 1});
      ++comp;
    }
    read(sheet_text(lines));
    EXPECT_EQ(sheet->initial_pressure, c.expected_pa) << c.mpa.size() << " id-2 lines";
    EXPECT_EQ(sheet->ntank_comps, static_cast<int>(c.mpa.size()));
  }
}

TEST_F(SheetTest, ChildCountIsAtLeastOneAndTheLastBranchLineWins) {
  // A branch line with col8 of 0 still counts one child.
  read(sheet_text({{0.01, 3, 1, 1}, {0.5, 23, 1, 2, 0.0}}));
  EXPECT_EQ(sheet->child_count[1], 1);
  // Of the branch lines (ids 27 then 24), the last one decides: 2.7 gives 2, its integer part.
  read(sheet_text({{0.01, 3, 1, 1}, {0.5, 27, 1, 2, 3.0}, {0.5, 24, 1, 2, 2.7}, {1, 3, 1, 2, 9.0}}));
  EXPECT_EQ(sheet->child_count[1], 2);  // id 3 lines do not count
}

TEST_F(SheetTest, VesselAndLineFlagsFollowSheetOrder) {
  // Element 1 has id 70 and then id 5, which leaves it a line but not a vessel. Element 2 has id 5
  // and then id 70, which makes it both. The result depends on line order.
  read(sheet_text({{1, 70, 1, 1}, {1, 5, 1, 1}, {1, 5, 1, 2}, {1, 70, 1, 2}}));
  EXPECT_FALSE(sheet->elem_is_vessel[1]);
  EXPECT_TRUE(sheet->elem_is_line[1]);
  EXPECT_TRUE(sheet->elem_is_vessel[2]);
  EXPECT_TRUE(sheet->elem_is_line[2]);
}

TEST_F(SheetTest, TankNumbersInSheetOrderAndTheFuelingPreset) {
  read(sheet_text({{3, 100, 1, 1}, {1, 100, 2, 2}, {2, 100, 3, 3}}));
  EXPECT_EQ(sheet->tank_numbers[1], 3);
  EXPECT_EQ(sheet->tank_numbers[2], 1);
  EXPECT_EQ(sheet->tank_numbers[3], 2);
  EXPECT_EQ(sheet->ntank_numbers, 3);
  // Each tank-number line closes its component.
  EXPECT_EQ(sheet->comp_last_elem[1], 1);
  EXPECT_EQ(sheet->comp_first_elem[2], 2);

  // With no id 100 line, the fueling preset gives tank number 1 and the defueling preset gives 0.
  read(sheet_text({{0.01, 3, 1, 1}}));
  EXPECT_EQ(sheet->tank_numbers[1], 1);
  read(sheet_text({{0.01, 3, 1, 1}}), kDefuelingSheet);
  EXPECT_EQ(sheet->tank_numbers[1], 0);
}

TEST_F(SheetTest, ComponentCountIsTheComponentOfTheLastLine) {
  // Component 4 appears earlier, but ncomp follows the last line's component, which is 2.
  read(sheet_text({{0.01, 3, 1, 1}, {0.01, 3, 4, 2}, {1, 2, 3, 3}, {0.5, 23, 2, 4}}));
  EXPECT_EQ(sheet->ncomp, 2);
  EXPECT_EQ(sheet->ntank_comps, 0);  // the tank flag of component 3 lies beyond ncomp
  EXPECT_EQ(sheet->comp_last_elem[2], 4);
}

TEST_F(SheetTest, ScalarRowsCountForTankFlagsAndParents) {
  std::string text = sheet_text({{0.01, 3, 1, 1}, {0.5, 23, 1, 2}, {1, 70, 2, 3}});
  // Row 5 names component 2 with id 2 and parent 1.
  const std::string row5 = data_line("scalar", 0, 0, 0, 0, 0, 0);
  // All scalar rows are the same text. Searching from the header's end plus four row lengths lands
  // inside row 4, so the first match is row 5, which is then replaced.
  text.replace(text.find(row5, text.find('\n') + 4 * row5.size()), row5.size(),
               data_line("scalar", 0, 2, 2, 0, 0, 1));
  read(text);
  EXPECT_TRUE(sheet->comp_is_tank[2]);
  EXPECT_EQ(sheet->ntank_comps, 1);
  EXPECT_EQ(sheet->initial_pressure, 1.0e8);  // only component lines set the pressure
}

TEST_F(SheetTest, AprrLowerBoundReplacedById26) {
  std::vector<double> s(24, 0.0);
  s[9] = 3.0;
  // The id 26 value 1.5 replaces the 3.0 from scalar row 10.
  read(sheet_text({{0.01, 3, 1, 1}, {1.5, 26, 1, 1}}, s));
  EXPECT_EQ(sheet->aprr_lower_bound, 1.5);
}

TEST_F(SheetTest, DefuelingOptionsSkipFuelingScalars) {
  std::vector<double> s(24, 0.0);
  s[0] = 25.0;
  s[17] = 1.0e30;  // a value the fueling reader rejects as a valve model
  read(sheet_text(small_network(), s), kDefuelingSheet);
  EXPECT_EQ(sheet->ambient_temp, 0.0);
  EXPECT_EQ(sheet->row_value(1), 25.0);
  EXPECT_EQ(sheet->ncomp, 3);
  EXPECT_EQ(error_of(sheet_text(small_network(), s)), "sheet.csv:19: valve model 1e+30 is out of range");
}

TEST_F(SheetTest, BlanksCrlfAndBlankLines) {
  const std::string lf = sheet_text(small_network());
  read(lf);
  const auto before = sheet->param_table;
  std::string messy;
  for (char ch : lf) {
    if (ch == '\n')
      messy += "\r\n\r\n";  // CRLF line ends and blank lines
    else if (ch == ',')
      messy += ", \t";  // blanks after every comma
    else
      messy += ch;
  }
  read(messy);
  EXPECT_EQ(sheet->param_table, before);
  EXPECT_EQ(sheet->nrows, 36);
  EXPECT_EQ(sheet->row_line[25], 51);  // physical line numbers count blank lines

  // Blank lines before the header are skipped too: the header is not read as a data line.
  read("\n \t\r\n" + lf);
  EXPECT_EQ(sheet->param_table, before);
  EXPECT_EQ(sheet->nrows, 36);
  EXPECT_EQ(sheet->row_line[1], 4);

  // A CR ending a last line without LF is dropped like the CR of a CR LF.
  read(lf.substr(0, lf.size() - 1) + "\r");
  EXPECT_EQ(sheet->param_table, before);
  EXPECT_EQ(sheet->nrows, 36);
}

TEST_F(SheetTest, BranchIdsForTheChildCountCompareExactlyOtherRulesTakeTheIntegerPart) {
  // Reading sets the child count only for a param_id equal to 23, 24, 27 or 28; the tank flag,
  // the initial pressure and every rule of applying take the integer part of param_id.
  std::string text = sheet_text({{0.01, 3, 1, 1}});
  text += data_line("fitting", 0.5, 23.5, 1, 2, 3.0, 0);
  text += data_line("tank", 35.0, 2.5, 2, 3, 0, 1);
  text += data_line("tank", 1.0, 70, 2, 3, 0, 1);
  // This line has id 24 and col8 0, so component 2 gets one child, the at-least-one rule.
  text += data_line("tank", 0.2, 24, 2, 3, 0, 1);  // closes the last component: no component 3
  read(text);
  // 23.5 is not exactly 23, so component 1 gets no child count. The value is still stored under id
  // 23, and the line still closes component 1.
  EXPECT_EQ(sheet->child_count[1], 0);
  EXPECT_EQ(sheet->child_count[2], 1);
  EXPECT_EQ(sheet->param_table[2][23], 0.5);
  EXPECT_EQ(sheet->comp_last_elem[1], 2);
  EXPECT_EQ(sheet->comp_first_elem[2], 3);
  EXPECT_TRUE(sheet->comp_is_tank[2]);
  EXPECT_EQ(sheet->param_table[3][2], 35.0);
  EXPECT_EQ(sheet->initial_pressure, 35.0e6);
  EXPECT_EQ(sheet->ncomp, 2);
  EXPECT_EQ(sheet->comp_last_elem[2], 3);
  EXPECT_EQ(sheet->comp_first_elem[3], 0);  // set only while c + 1 <= ncomp
}

TEST_F(SheetTest, RowLimitIsAParameter) {
  std::vector<Line> lines;
  // 9975 lines plus the 24 scalar rows make exactly 9999 rows, the fueling limit.
  for (int i = 0; i < 9999 - 24; ++i) lines.push_back({0.01, 3, 1, 1});
  read(sheet_text(lines));
  EXPECT_EQ(sheet->nrows, 9999);
  lines.push_back({0.01, 3, 1, 1});
  EXPECT_EQ(error_of(sheet_text(lines)), "sheet.csv:10001: more than 9999 data lines");
  read(sheet_text(lines), kDefuelingSheet);
  EXPECT_EQ(sheet->nrows, 10000);
}

TEST_F(SheetTest, InputErrorsWordForWord) {
  const std::string ok = sheet_text(small_network());
  auto with_line = [&](const std::string& line) { return ok + line + "\n"; };
  struct Case {
    std::string text;
    std::string message;
  };
  std::vector<Case> cases = {
      {with_line("a,b,1,2,3,4,5,6,7,8,9"),
       "sheet.csv:38: expected 10 numbers after the two text fields, found 9"},
      {with_line("a,b,1,2,3,4,5,6,7,8,9,10,11"),
       "sheet.csv:38: expected 10 numbers after the two text fields, found 11"},
      {with_line("only text"), "sheet.csv:38: expected 10 numbers after the two text fields, found 0"},
      {with_line("a,b,1,2,3,x4,5,6,7,8,9,10"),
       "sheet.csv:38: number 4 after the two text fields is not a finite number: \"x4\""},
      {with_line("a,b,1,2,3,4,5,6,7,,9,10"),
       "sheet.csv:38: number 8 after the two text fields is not a finite number: \"\""},
      {with_line("a,b,1,2,3,4,5,6,7,8,9,nan"),
       "sheet.csv:38: number 10 after the two text fields is not a finite number: \"nan\""},
      {with_line("a,b,1,3,100,4,0,0,0,0,0,0"), "sheet.csv:38: component 100 is beyond the table (0..99)"},
      {with_line("a,b,1,3,-1,4,0,0,0,0,0,0"), "sheet.csv:38: component -1 is beyond the table (0..99)"},
      {with_line("a,b,1,3,4,256,0,0,0,0,0,0"), "sheet.csv:38: element 256 is beyond the table (0..255)"},
      {with_line("a,b,1,101,4,5,0,0,0,0,0,0"), "sheet.csv:38: parameter id 101 is beyond the table (0..100)"},
      {with_line("a,b,1,3,4,5,0,0,0,0,120,0"),
       "sheet.csv:38: parent component 120 is beyond the table (0..99)"},
      {with_line("a,b,1,23,4,5,0,0,0,30,0,0"), "sheet.csv:38: child count 30 is beyond the table (1..29)"},
      {"header\n" + data_line("s", 0, 0, 0, 0, 0, 0), "sheet.csv: 1 data lines, at least 25 needed"},
      {"", "sheet.csv: 0 data lines, at least 25 needed"},
  };
  std::vector<Line> tanks;
  for (int k = 1; k <= 50; ++k) tanks.push_back({static_cast<double>(k), 100, 1, 1});
  cases.push_back({sheet_text(tanks), "sheet.csv:75: more than 49 tank numbers (id 100)"});
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message);
  // A component number up to 99 and element up to 255 are inside the tables.
  EXPECT_EQ(error_of(with_line("a,b,1,3,99,255,0,0,0,29,99,0")), "(no error)");
}

TEST(SheetFile, MissingSheetReturnsFalseAndTheConsoleLine) {
  TempDir dir;
  auto sheet = std::make_unique<ParameterSheet>();
  // A missing file makes the load return false rather than raise an input error.
  EXPECT_FALSE(load_parameter_sheet(*sheet, dir.file("none.csv")));
  EXPECT_EQ(sheet_not_found_message("C:\\in\\sheet.csv"),
            "C:\\in\\sheet.csv The file can not be found. Please check the file location and name.\n");
  write_file(dir.file("sheet.csv"), sheet_text(small_network()));
  ASSERT_TRUE(load_parameter_sheet(*sheet, dir.file("sheet.csv")));
  EXPECT_EQ(sheet->nrows, 36);
}

}  // namespace
}  // namespace tavrin
