// The sweep point and fill run that a stop message names.
#include "fueling/run_context.h"

#include <cstdio>
#include <string>

#include "fueling/fill_state.h"

namespace tavrin {

std::string run_context(const FillState& s) {
  char text[120];
  std::snprintf(text, sizeof text, "Tprecool %.1f C, fill run #%d", s.precool_temp, s.run_count);
  return text;
}

}  // namespace tavrin
