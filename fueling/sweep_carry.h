// The search state that one sweep point hands to the next, as a small text file, and the optional
// command-line arguments of tavrin_optimal that use it.
//
// A sweep point starts its search at the previous point's APRRstandard (aprr_start), and the secant
// steps of the search read the ramp rate and residuals left by the previous search step (aprr_prev,
// resid_prev_std, resid_prev_mfr, resid_prev_hose), which are never reset between points. A point run
// on its own therefore gives the same bytes as in the whole sweep only when it starts from the same
// five values. With these arguments a front end can run the points of a sweep in separate processes:
//
//   tavrin_optimal CONFIG [--point K] [--carry-in FILE] [--carry-out FILE]
//
//   --point K         run only the K-th sweep point (1-based); the precooling temperature is stepped
//                     over the points before it exactly as the whole sweep steps it
//   --carry-in FILE   the first point run starts from this state instead of aprr_initial and zeros
//   --carry-out FILE  after each point run, the state it leaves for the next point, and which of the
//                     carried values the point read before it wrote them itself
//
// Without them the program runs the whole sweep as before. The run configuration keeps its seven
// lines, which the defueling simulator shares.
//
// File format, one value per line, "name value", numbers in C hexadecimal floating notation ("%a")
// so that every bit survives the round trip (decimal numbers are read as well):
//
//   aprr_start 0x1.4p+5
//   aprr_prev 0x1.4p+5
//   resid_prev_std 0x0p+0
//   resid_prev_mfr -0x1.0c6f7a0b5ed8dp-11
//   resid_prev_hose 0x0p+0
//   read aprr_start
//
// The "read" line is written by --carry-out (names of the values the point read before writing them;
// aprr_start is always read) and ignored by --carry-in, so a carry-out file serves as the next carry-in.
// Blank lines are skipped; every value must be given once and be finite, aprr_start above 0.
#pragma once

#include <istream>
#include <string>

namespace tavrin {

struct FillState;

// Bits of the carried values, for FillState::carry_read and carry_written.
inline constexpr int kCarryAprrStart = 1;
inline constexpr int kCarryAprrPrev = 2;
inline constexpr int kCarryResidStd = 4;
inline constexpr int kCarryResidMfr = 8;
inline constexpr int kCarryResidHose = 16;

// The optional arguments after the run-configuration path.
struct SweepOptions {
  int point = 0;  // 0: every point of the sweep
  std::string carry_in;
  std::string carry_out;
};

// The five carried values.
struct CarryState {
  double aprr_start = 0.0;       // MPa/min
  double aprr_prev = 0.0;        // MPa/min
  double resid_prev_std = 0.0;   // degC
  double resid_prev_mfr = 0.0;   // kg/s
  double resid_prev_hose = 0.0;  // MPa
};

// Parses argv[2..]. Throws InputError for an option without its value, a point that is not a whole
// number of at least 1, an option given twice, or an argument starting with "--" that is no option
// (a misspelt option would otherwise run the sweep from the fresh state without a word). Other
// arguments are ignored, as they always were.
SweepOptions parse_sweep_options(int argc, char** argv);

// Reads a carry file; `source` names it in the messages ("carry.txt:3: ..."). Throws InputError.
CarryState read_carry_state(std::istream& in, const std::string& source);

// Opens and reads a carry file. Throws InputError when it cannot be opened or is malformed.
CarryState load_carry_state(const std::string& path);

// Puts a carried state into the search state of the first point to run.
void apply_carry_state(FillState& s, const CarryState& c);

// Writes the carried state of s and the names of the values its last point read (carry_read).
// Throws RunStop when the file cannot be written.
void write_carry_state(const FillState& s, const std::string& path);

// Number of points of the sweep of the loaded sheet, stepped as the sweep loop steps them.
int sweep_point_count(const FillState& s);

}  // namespace tavrin
