// Carried search state of a sweep point: the optional command-line arguments, the carry file reader
// and writer, and the point count of the sweep.
#include "fueling/sweep_carry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/input_error.h"
#include "common/run_program.h"
#include "common/text_input.h"
#include "fueling/fill_state.h"

namespace tavrin {

namespace {

// The sweep includes its end point within 0.1 degC (as the sweep loop of the driver).
constexpr double kSweepTolerance = 0.1;

// One carried value: its key in the carry file, its bit in the seen or carry_read mask, and the
// CarryState member it fills.
struct CarryField {
  const char* name;
  int bit;
  double CarryState::*value;
};

// The table drives the reader, the missing-value check and the writer's read list. Each entry
// needs its own bit, since the masks are tested bit by bit.
constexpr CarryField kFields[] = {
    {"aprr_start", kCarryAprrStart, &CarryState::aprr_start},
    {"aprr_prev", kCarryAprrPrev, &CarryState::aprr_prev},
    {"resid_prev_std", kCarryResidStd, &CarryState::resid_prev_std},
    {"resid_prev_mfr", kCarryResidMfr, &CarryState::resid_prev_mfr},
    {"resid_prev_hose", kCarryResidHose, &CarryState::resid_prev_hose},
};

const CarryField* find_field(const std::string& name) {
  for (const CarryField& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Splits on any whitespace, so runs of blanks and tabs between a key and its value are allowed.
std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

}  // namespace

SweepOptions parse_sweep_options(int argc, char** argv) {
  SweepOptions opts;
  bool have_point = false;
  // Scanning starts at argv[2]; arguments before it are not looked at here.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) continue;  // further arguments are ignored
    if (arg != "--point" && arg != "--carry-in" && arg != "--carry-out") {
      throw InputError("tavrin_optimal: unknown option " + arg +
                       " (the options are --point K, --carry-in FILE, --carry-out FILE)");
    }
    // Only an empty next argument counts as missing. Otherwise the next argument is taken as the
    // value whatever it holds, even one starting with "--".
    if (i + 1 >= argc || argv[i + 1][0] == '\0')
      throw InputError("tavrin_optimal: " + arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--point") {
      if (have_point) throw InputError("tavrin_optimal: --point is given twice");
      char* end = nullptr;
      errno = 0;
      const long k = std::strtol(value.c_str(), &end, 10);
      // The end check refuses "3x" and the errno check an overflowing number. For example,
      // "--point 4" gives point 4 and "--point 0" an error.
      if (end != value.c_str() + value.size() || errno != 0 || k < 1 || k > 1000000) {
        throw InputError("tavrin_optimal: --point needs a sweep point number of 1 or more, got " + value);
      }
      opts.point = static_cast<int>(k);
      have_point = true;
    } else {
      std::string& path = arg == "--carry-in" ? opts.carry_in : opts.carry_out;
      // A non-empty path means the option was seen before; this works because an empty value is
      // refused above.
      if (!path.empty()) throw InputError("tavrin_optimal: " + arg + " is given twice");
      path = value;
    }
  }
  return opts;
}

CarryState read_carry_state(std::istream& in, const std::string& source) {
  CarryState c;
  int seen = 0;
  bool read_line_seen = false;
  std::string line;
  int lineno = 0;
  while (read_line(in, line, lineno, CarriageReturn::at_line_end)) {
    const std::vector<std::string> words = tokens_of(line);
    if (words.empty()) continue;
    const std::string& key = words[0];
    // The read line is optional and fills no value.
    if (key == "read") {
      // Written by --carry-out for the front end; only its names are checked here.
      if (read_line_seen) throw InputError(where(source, lineno) + "read is given twice");
      read_line_seen = true;
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (find_field(words[i]) == nullptr) {
          throw InputError(where(source, lineno) + "read names " + words[i] + ", which is no carried value");
        }
      }
      continue;
    }
    const CarryField* f = find_field(key);
    if (f == nullptr) {
      throw InputError(where(source, lineno) + "unknown entry " + key +
                       " (expected aprr_start, aprr_prev, resid_prev_std, resid_prev_mfr, resid_prev_hose or "
                       "read)");
    }
    // seen collects each key's bit, so a repeated key is refused here and a missing one after the
    // loop.
    if ((seen & f->bit) != 0) throw InputError(where(source, lineno) + key + " is given twice");
    if (words.size() != 2) {
      throw InputError(where(source, lineno) + key + " needs exactly one number, found " +
                       std::to_string(words.size() - 1) + " entries");
    }
    double v = 0.0;
    if (!parse_finite_number(words[1], v)) {
      throw InputError(where(source, lineno) + key + " value " + words[1] + " is not a finite number");
    }
    // Only aprr_start is range-checked; the others may be any finite number, zero or negative
    // included.
    if (f->bit == kCarryAprrStart && !(v > 0.0)) {
      throw InputError(where(source, lineno) + "aprr_start must be greater than 0 MPa/min, got " + words[1]);
    }
    c.*(f->value) = v;
    seen |= f->bit;
  }
  for (const CarryField& f : kFields) {
    if ((seen & f.bit) == 0) throw InputError(source + ": " + f.name + " is missing");
  }
  return c;
}

CarryState load_carry_state(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open the carry file (" + std::strerror(errno) + ")");
  return read_carry_state(in, path);
}

// Copies the five values only; carry_read in s is left as it is.
void apply_carry_state(FillState& s, const CarryState& c) {
  s.aprr_start = c.aprr_start;
  s.aprr_prev = c.aprr_prev;
  s.resid_prev_std = c.resid_prev_std;
  s.resid_prev_mfr = c.resid_prev_mfr;
  s.resid_prev_hose = c.resid_prev_hose;
}

void write_carry_state(const FillState& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) throw RunStop(path + ": cannot write the carry file (" + std::strerror(errno) + ")");
  // %a prints each double exactly in hexadecimal floating form, with no decimal rounding. The text
  // ends with "read" so the names below join that line.
  std::fprintf(f,
               "aprr_start %a\naprr_prev %a\nresid_prev_std %a\nresid_prev_mfr %a\nresid_prev_hose %a\nread",
               s.aprr_start, s.aprr_prev, s.resid_prev_std, s.resid_prev_mfr, s.resid_prev_hose);
  for (const CarryField& field : kFields) {
    // Example: with the bits of aprr_start and resid_prev_std set in carry_read, the last line is
    // "read aprr_start resid_prev_std".
    if ((s.carry_read & field.bit) != 0) std::fprintf(f, " %s", field.name);
  }
  std::fputc('\n', f);
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) {
    throw RunStop(path + ": cannot write the carry file (" + std::strerror(errno) + ")");
  }
}

int sweep_point_count(const FillState& s) {
  const auto& sh = s.sheet;
  // The negated test also catches a NaN step. A zero or negative step would never end the loop
  // below.
  if (!(sh.sweep_step > 0.0)) return 0;  // the driver refuses such a sweep before it counts
  // Point n's temperature is the sum of n - 1 steps taken one by one from the start, as the sweep
  // loop takes them, so that the count ends where the sweep does.
  int n = 0;
  double t = sh.sweep_start;
  // Example: start -40, end -20, step 10 counts -40, -30 and -20, so 3 points. A last value of
  // -19.99999 from rounding would fail t <= -20 but passes with the tolerance.
  while (t <= sh.sweep_end + kSweepTolerance) {
    ++n;
    t += sh.sweep_step;
  }
  return n;
}

}  // namespace tavrin
