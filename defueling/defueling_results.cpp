/*
 * Formats the defueling result file and the console progress line from a DefuelingState.
 * defueling_run writes the header and the t = 0 row once, after set-up. It then writes one
 * progress line and one result row each time a step reports a row due. The header and rows must
 * list the same eight per-tank columns in the same order.
 */
#include "defueling/defueling_results.h"

#include "common/temperatures.h"

namespace tavrin {

void write_result_header(std::FILE* out, const DefuelingState& s) {
  std::fputs("Time [s],Mass flow [g/s],Regulator outlet press [MPa],Regulator outlet temp [degC]", out);
  for (int k = 1; k <= s.n_tanks; ++k) {
    // Shown number from the sheet; 0 where the sheet gives none, so the title then reads "tank 0".
    const int n = s.tank_numbers[static_cast<std::size_t>(k)];
    std::fprintf(out,
                 ",Regulator inlet press for tank %d [MPa],Regulator inlet temp for tank %d [degC],"
                 "Vehicle tank #%d gas press [MPa],Vehicle tank #%d gas temp [degC],"
                 "Vehicle tank #%d liner surface temp [degC],"
                 "Vehicle tank #%d boundary temp between liner and CFRP [degC],"
                 "Vehicle tank #%d CFRP outer surface temp [degC],Vehicle tank #%d SOC [-]",
                 n, n, n, n, n, n, n, n);
  }
  std::fputs(",Ambient temp [degC]\n", out);
}

void write_first_row(std::FILE* out, const DefuelingState& s) {
  // Pa to MPa. Every pressure column in this row starts at the initial pressure.
  const double p_mpa = s.in.initial_pressure / 1e6;
  const double t_amb_c = s.T_amb - kKelvinOffset;
  // Time and flow are written as fixed zeros here; later rows write the flow in exponent form.
  std::fprintf(out, "%.0f,%.3f,%.3f,%.3f", 0.0, 0.0, p_mpa, t_amb_c);
  for (int k = 1; k <= s.n_tanks; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    // The tank's initial gas temperature is written for the gas and for all three wall columns,
    // since set-up fills each wall with it.
    const double gas_c = s.in.initial_tank_temps[kk] - kKelvinOffset;
    std::fprintf(out, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", p_mpa, t_amb_c, p_mpa, gas_c, gas_c, gas_c,
                 gas_c, s.tank[kk].soc);
  }
  std::fprintf(out, ",%.3f\n", t_amb_c);
}

void write_result_row(std::FILE* out, const DefuelingState& s) {
  // "%.f" prints whole seconds. The time column is the scheduled output time, so a row written in
  // the stopping step carries the next scheduled time, not s.t. avg_flow in kg/s times 1000 gives
  // g/s.
  std::fprintf(out, "%.f,%.5e,%.3f,%.3f", s.next_output, s.avg_flow * 1000.0, s.p_reg / 1e6,
               s.T_reg_out - kKelvinOffset);
  for (int k = 1; k <= s.n_tanks; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    const DefuelTank& tk = s.tank[kk];
    const WallProfile& wall = s.tank_wall[kk];
    // Wall profiles are 1-based: node 1 is the liner surface, kInnerLayerNodes the liner/CFRP
    // boundary and kWallNodes the CFRP outer surface.
    std::fprintf(out, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", tk.reg_inlet_p / 1e6,
                 tk.reg_inlet_T - kKelvinOffset, tk.p / 1e6, tk.T - kKelvinOffset, wall[1] - kKelvinOffset,
                 wall[kInnerLayerNodes] - kKelvinOffset, wall[kWallNodes] - kKelvinOffset, tk.soc);
  }
  std::fprintf(out, ",%.3f\n", s.T_amb - kKelvinOffset);
}

void write_progress_line(std::FILE* out, const DefuelingState& s) {
  // Reports tank 1 only. apply_defueling_sheet rejects sheets without tanks, so index 1 always
  // holds a tank.
  std::fprintf(out, "Time=%.f [s]  Veh tank #1 press=%.2f MPa  Veh tank #1 temp=%.2f C\n", s.t,
               s.tank[1].p / 1e6, s.tank[1].T - kKelvinOffset);
}

}  // namespace tavrin
