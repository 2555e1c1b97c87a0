// Constants and tables of the correctly rounded functions (tables.cpp, written by make_tables.cpp).
#pragma once

#include "crmath/double_double.h"

namespace tavrin::cr::detail {

// log reduction: m in [2^-1/2, 2^1/2) is multiplied by c_i, i = round((m - 1) * 512).
constexpr int kLogIndexMin = -150;
constexpr int kLogIndexMax = 212;

struct LogEntry {
  double c;      // 1 / (1 + i / 512) rounded to 26 significant bits
  DD minus_log;  // -log(c), relative error below 2^-106
};

extern const double kExpLn2By256[3];  // ln2 / 256 = sum of the parts (first part 34 bits)
extern const double kLn2[3];          // ln 2 = sum of the parts (first part 42 bits)
extern const DD kExp2Table[256];      // 2^(j / 256)
extern const LogEntry kLogTable[kLogIndexMax - kLogIndexMin + 1];
extern const DD kInverse[13];           // 1 / n
extern const DD kInverseFactorial[13];  // 1 / n!

}  // namespace tavrin::cr::detail
