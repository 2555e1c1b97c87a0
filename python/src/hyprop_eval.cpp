// tavrin_hyprop_eval: calls the double-precision property family by name, straight from C++, for the
// tests of the Python module, which must return the same bits.
//
// Reads lines from standard input:
//   KPAMES <unit code> <message switch>   sets the library settings, prints "ok"
//   <routine> <x> [<y>]                   numeric routine; arguments in any strtod form (hexadecimal
//                                         floats keep every bit); prints the result as a hexadecimal float
//   <routine> <code>                      character-coded routine (DCRP, DFC, DTRPL); prints the result
//   IDENTF <code>                         prints the 20 characters between brackets
// and writes one line per input line. An unknown routine or a malformed line stops with a message
// naming the line (exit status 1). Keep the message switch at 0: messages would land between the results.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hyprop/family.h"

namespace {

using One = double (*)(double);
using Two = double (*)(double, double);
using Coded = double (*)(std::string_view);

// The routine's own name comes from its symbol.
#define ONE(f)                                \
  {                                           \
#f, [](double x) { return hyprop::f(x); } \
  }
#define TWO(f)                                             \
  {                                                        \
#f, [](double x, double y) { return hyprop::f(x, y); } \
  }
#define CODED(f)                                        \
  {                                                     \
#f, [](std::string_view c) { return hyprop::f(c); } \
  }

const std::map<std::string, One> one = {
    ONE(DAKPD),   ONE(DAKPDD),  ONE(DAKTD),   ONE(DAKTDD), ONE(DCPPD),   ONE(DCPPDD),  ONE(DCPTD),
    ONE(DCPTDD),  ONE(DCVPD),   ONE(DCVPDD),  ONE(DCVTD),  ONE(DCVTDD),  ONE(DGAMPD),  ONE(DGAMPDD),
    ONE(DGAMTD),  ONE(DGAMTDD), ONE(DHPD),    ONE(DHPDD),  ONE(DHTD),    ONE(DHTDD),   ONE(DSPD),
    ONE(DSPDD),   ONE(DSTD),    ONE(DSTDD),   ONE(DUPD),   ONE(DUPDD),   ONE(DUTD),    ONE(DUTDD),
    ONE(DVPD),    ONE(DVPDD),   ONE(DVTD),    ONE(DVTDD),  ONE(DWPD),    ONE(DWPDD),   ONE(DWTD),
    ONE(DWTDD),   ONE(DALHP),   ONE(DALHT),   ONE(DPST),   ONE(DTSP),    ONE(DPMLT),   ONE(DTMLP),
    ONE(DBT),     ONE(DCT),     ONE(DALAPP),  ONE(DALAPT), ONE(DALMPD),  ONE(DALMPDD), ONE(DALMTD),
    ONE(DALMTDD), ONE(DAMUPD),  ONE(DAMUPDD), ONE(DAMUTD), ONE(DAMUTDD), ONE(DEPSPD),  ONE(DEPSPDD),
    ONE(DEPSTD),  ONE(DEPSTDD), ONE(DPLDT),   ONE(DPRPD),  ONE(DPRPDD),  ONE(DPRTD),   ONE(DPRTDD),
    ONE(DPSBT),   ONE(DPSTD),   ONE(DPSTDD),  ONE(DSIGP),  ONE(DSIGT),   ONE(DTLDP),   ONE(DTPSEUP),
    ONE(DTSBP),   ONE(DTSPD),   ONE(DTSPDD),
};

const std::map<std::string, Two> two = {
    TWO(DAJTPT), TWO(DAKPT),  TWO(DALMPT), TWO(DAMUPT), TWO(DBPPT), TWO(DBSPT), TWO(DBTPT), TWO(DBVPT),
    TWO(DCPPT),  TWO(DCVPT),  TWO(DGAMPT), TWO(DHPT),   TWO(DSPT),  TWO(DUPT),  TWO(DVPT),  TWO(DWPT),
    TWO(DHPX),   TWO(DHTX),   TWO(DSPX),   TWO(DSTX),   TWO(DUPX),  TWO(DUTX),  TWO(DVPX),  TWO(DVTX),
    TWO(DXPH),   TWO(DXPS),   TWO(DXPU),   TWO(DXPV),   TWO(DXTH),  TWO(DXTS),  TWO(DXTU),  TWO(DXTV),
    TWO(DHPS),   TWO(DUPS),   TWO(DVPS),   TWO(DTPH),   TWO(DTPS),  TWO(DTPV),  TWO(DTUV),  TWO(DPUV),
    TWO(DPTV),   TWO(DAIPPT), TWO(DEPSPT), TWO(DPRPT),  TWO(DTPH2), TWO(DTPS2),
};

const std::map<std::string, Coded> coded = {CODED(DCRP), CODED(DFC), CODED(DTRPL)};

[[noreturn]] void stop(long line, const std::string& text, const std::string& what) {
  std::cerr << "tavrin_hyprop_eval: line " << line << ": " << what << ": " << text << "\n";
  std::exit(1);
}

double number(long line, const std::string& text, const std::string& field) {
  char* end = nullptr;
  const double x = std::strtod(field.c_str(), &end);
  if (field.empty() || *end != '\0') stop(line, text, "not a number: " + field);
  return x;
}

}  // namespace

int main() {
  std::string text;
  long line = 0;
  while (std::getline(std::cin, text)) {
    ++line;
    std::istringstream in(text);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.empty()) stop(line, text, "empty line");
    const std::string& name = f[0];
    if (name == "KPAMES" && f.size() == 3) {
      hyprop::KPAMES(static_cast<std::int32_t>(number(line, text, f[1])),
                     static_cast<std::int32_t>(number(line, text, f[2])));
      std::printf("ok\n");
    } else if (name == "IDENTF" && f.size() == 2) {
      std::printf("[%s]\n", hyprop::IDENTF(f[1]).c_str());
    } else if (coded.count(name) != 0 && f.size() == 2) {
      std::printf("%a\n", coded.at(name)(f[1]));
    } else if (one.count(name) != 0 && f.size() == 2) {
      std::printf("%a\n", one.at(name)(number(line, text, f[1])));
    } else if (two.count(name) != 0 && f.size() == 3) {
      std::printf("%a\n", two.at(name)(number(line, text, f[1]), number(line, text, f[2])));
    } else {
      stop(line, text, "unknown routine or wrong number of arguments");
    }
  }
  return 0;
}
