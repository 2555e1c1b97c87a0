/*
 * Simulates one defueling run on a network of tank elements and pipe elements. defueling_setup
 * fills the element and tank records from the sheet parameters and chooses the time step,
 * tolerance, output spacing and a time guard. defueling_run then writes the header and first row
 * and calls defueling_step until the run stops, writing a row whenever a step reports one due.
 * Each step snapshots every element's state, may search the ramp rate, lowers the regulator
 * pressure, and then advances tanks and line pipe elements through tank_discharge_step and
 * pipe_element_step. Those two calls leave their before-state in s.before. Everything is shared
 * through DefuelingState, so set-up must run before the first step.
 */
#include "defueling/defueling_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/input_error.h"
#include "common/property_grids.h"
#include "common/temperatures.h"
#include "defueling/defueling_results.h"
#include "defueling/defueling_setup.h"
#include "defueling/discharge_steps.h"

namespace tavrin {

namespace {

constexpr double kMinGuardTime = 86400.0;  // s: no stop criterion may take longer than a day ...
constexpr double kGuardTimeFactor = 10.0;  // ... or ten times the run's own estimated duration
constexpr int kMaxSearchIterations = 100;  // secant iterations of the flow search

// Parameter id of element e from the sheet, 0 where the sheet gives none.
double param(const DefuelingState& s, int e, int id) {
  return s.sheet.param_table[static_cast<std::size_t>(e)][static_cast<std::size_t>(id)];
}

// Resets tank k's working state to the start-of-step snapshot (p0, T0, rho0, u0) that
// defueling_step takes of its element. Only step 1 calls it.
void take_start_of_step_state(DefuelingState& s, int k) {
  const std::size_t kk = static_cast<std::size_t>(k);
  DefuelTank& tk = s.tank[kk];
  const DefuelElement& el = s.elem[static_cast<std::size_t>(s.tank_elem[kk])];
  tk.p = el.p0;
  tk.T = el.T0;
  tk.rho = el.rho0;
  tk.u = el.u0;
}

// defueling_run catches this, closes and deletes the partial result file, and rethrows.
[[noreturn]] void stop_run(const char* message) {
  throw DefuelingStop(message);
}

}  // namespace

void defueling_setup(DefuelingState& s) {
  const DefuelingInputs& in = s.in;
  // Provisional; time_step_and_tolerance replaces it once the network is known.
  s.dt = 0.05;
  s.T_amb = in.ambient_temp_c + kKelvinOffset;
  s.t = 0.0;
  s.step = 0;
  s.avg_count = 0;
  s.avg_flow = 0.0;
  s.summed_flow = 0.0;
  s.last_tank_comp = 0;
  s.comp_flow.fill(0.0);
  s.ramp_rate = in.ramp_rate;
  s.flow_target = in.flow_target;

  // SOC = 100 rho / rho_ref, so gas at the criterion's reference pressure and kSocReferenceTemp
  // shows 100 %.
  s.rho_ref = density_pT(s.props, reference_pressure_for_criterion(in.stop_code), kSocReferenceTemp);

  // The regulator starts at the initial pressure and ambient temperature.
  s.p_reg = in.initial_pressure;
  s.T_reg_out = s.T_amb;

  // Counts tanks in ascending element order, the same order in which apply_defueling_sheet filled
  // tank_elem.
  int k = 0;
  double tank_volume = 0.0;
  for (int e = 1; e <= s.n_elements; ++e) {
    DefuelElement& el = s.elem[static_cast<std::size_t>(e)];
    // Starts every field at zero, so fields a branch leaves unset (a tank element's L, A_in,
    // D_out) stay 0.
    el = DefuelElement{};
    el.p = in.initial_pressure;
    if (!s.sheet.elem_is_vessel[static_cast<std::size_t>(e)]) {
      el.T = s.T_amb;
      s.elem_wall[static_cast<std::size_t>(e)].fill(s.T_amb);
      el.u = internal_energy_pT(s.props, el.p, el.T);
      el.rho = density_pT(s.props, el.p, el.T);
      el.D_in = param(s, e, 3);
      el.D_out = param(s, e, 4);
      el.L = param(s, e, 5);
      // Computed before the end-fitting override, so a fitting keeps the sheet's D_in and L in
      // A_in while its V uses the fitting constants.
      el.A_in = std::numbers::pi * el.D_in * el.L;
      if (is_end_fitting(s.sheet, e)) {
        el.D_out = kFittingOuterDiameter;
        el.D_in = kFittingInnerDiameter;
        el.L = kFittingLength;
      }
      el.V = el.L * (std::numbers::pi / 4.0) * el.D_in * el.D_in;
      // The volumetric heat capacity is the product of parameters 7 and 9; parameter 8 is the
      // conductivity.
      el.wall_rho_cp = param(s, e, 7) * param(s, e, 9);
      el.wall_k = param(s, e, 8);
      // Called after the override, so any dimension it reads from el is the final one.
      build_wall_mesh(s.wall_mesh[static_cast<std::size_t>(e)], pipe_wall_layers(el));
      continue;
    }
    ++k;
    const std::size_t kk = static_cast<std::size_t>(k);
    s.tank_elem[kk] = e;
    DefuelTank& tk = s.tank[kk];
    tk = DefuelTank{};
    // Indexed by tank number. apply_defueling_sheet guarantees at least n_tanks temperatures, so
    // every k here has one.
    el.T = in.initial_tank_temps[kk];
    s.tank_wall[kk].fill(el.T);
    el.u = internal_energy_pT(s.props, el.p, el.T);
    el.rho = density_pT(s.props, el.p, el.T);
    tk.p = el.p;
    tk.T = el.T;
    tk.rho = el.rho;
    tk.u = el.u;
    // Example: el.rho = 0.4 * rho_ref gives 40 % SOC.
    tk.soc = 100.0 * el.rho / s.rho_ref;
    tk.V = param(s, e, 11);
    el.V = tk.V;
    tk.A = param(s, e, 12);
    tk.D = param(s, e, 14);
    el.D_in = tk.D;
    tk.wall.inner_diameter = tk.D;
    tk.wall.inner_thickness = param(s, e, 15);
    // The liner and CFRP heat capacities are each the product of two sheet parameters: ids 16 and
    // 18, and ids 20 and 22.
    tk.wall.inner_heat_capacity = param(s, e, 16) * param(s, e, 18);
    tk.wall.inner_conductivity = param(s, e, 17);
    tk.wall.outer_thickness = param(s, e, 19);
    tk.wall.outer_heat_capacity = param(s, e, 20) * param(s, e, 22);
    tk.wall.outer_conductivity = param(s, e, 21);
    build_wall_mesh(s.wall_mesh[static_cast<std::size_t>(e)], tk.wall);
    tk.reg_inlet_p = in.initial_pressure;
    tk.reg_inlet_T = s.T_amb;
    // One outer coefficient serves every wall: the tank with the highest element number sets it.
    s.h_out = param(s, e, 10);
    tank_volume += tk.V;
    // Reassigned for each tank as the summed volume so far times this tank's density. The final
    // value is the total volume times the last tank's density: 0.1 + 0.05 m^3 at 40 kg/m^3 gives 6
    // kg.
    s.estimated_mass = tank_volume * el.rho;
  }

  // Under ramp-rate control flow_target is -1, so the ramp rate picks the spacing.
  s.output_interval = output_interval(s.flow_target, s.ramp_rate, s.estimated_mass);
  s.next_output = s.output_interval;
  const StepChoice choice = time_step_and_tolerance(s.ramp_rate, s.flow_target);
  s.dt = choice.dt;
  s.tolerance = choice.tolerance;

  // Longest simulated time a run may take before it is judged unable to reach its stop criterion.
  double estimate = 0.0;
  // Example: 6 kg at 2 g/s gives 3000 s; the guard is max(86400, 30000) = 86400 s.
  if (s.flow_target > 0.0) {
    estimate = s.estimated_mass * 1000.0 / s.flow_target;
  } else if (s.ramp_rate > 0.0) {
    // MPa/min to Pa/s. Example: 70 MPa at 1 MPa/min gives 70e6 / 16667 = 4200 s.
    estimate = in.initial_pressure / (s.ramp_rate * 1e6 / 60.0);
  }
  s.max_sim_time = std::max(kMinGuardTime, kGuardTimeFactor * estimate);
  s.running = DefuelingRun::kRunning;
}

void ramp_rate_search(DefuelingState& s) {
  // First two trials bracket the present rate; at step 1 they span the whole plausible range.
  double r_lo = s.ramp_rate - 1.0;
  double r_hi = s.ramp_rate + 1.0;
  if (s.step == 1) {
    r_lo = 0.0001;
    r_hi = 30.0;
  }
  // The two latest (rate, flow error) pairs feed the secant; each error is the summed trial flow
  // minus the target, in g/s.
  double r_older = 0.0;  // r_(i-2)
  double e_older = 0.0;
  double r_last = 0.0;  // r_(i-1)
  double e_last = 0.0;
  for (int i = 1;; ++i) {
    double r = r_lo;
    if (i == 2) {
      r = r_hi;
    } else if (i >= 3) {
      // The secant step r_last - e_last (r_last - r_older) / (e_last - e_older), rearranged.
      // Example: (1, -2) and (3, 2) give (3*-2 - 1*2) / (-2 - 2) = 2.
      r = (r_last * e_older - r_older * e_last) / (e_older - e_last);
    }
    // Two equal errors divide by zero and give an infinite or NaN rate. i - 1 is the number of
    // trials already evaluated.
    if (!std::isfinite(r) || i > kMaxSearchIterations) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "flow control at t = %.3f s: no ramp rate meets the flow target of %.6g g/s "
                    "within %.6g %% (%s after %d trials)",
                    s.t, s.flow_target, s.tolerance,
                    std::isfinite(r) ? "no convergence" : "non-finite ramp rate", i - 1);
      stop_run(message);
    }
    double sum = 0.0;  // g/s
    for (int k = 1; k <= s.n_tanks; ++k) {
      const std::size_t kk = static_cast<std::size_t>(k);
      const DefuelElement& el = s.elem[static_cast<std::size_t>(s.tank_elem[kk])];
      DefuelTank& tk = s.tank[kk];
      // In step 1 each trial restarts from the element snapshot instead of the set-up values in
      // the tank record.
      if (s.step == 1) take_start_of_step_state(s, k);
      // Trial pressure one step of ramp r below the element's pressure. Example: r = 6 MPa/min
      // with dt = 0.05 s drops 5000 Pa.
      tk.p = el.p - r * 1e6 * s.dt / 60.0;
      const double h_in = tank_inner_h(s, k, tk.p);
      tank_discharge_step(s, k, el.h, h_in);
      // Density drop times volume is the mass leaving in dt; divided by dt and times 1000 this
      // gives g/s. s.before holds the density before the trial.
      sum += (s.before.rho - tk.rho) * el.V / s.dt * 1000.0;
      // Undo the trial: the tank continues from its state before this trial.
      tk.T = s.before.T;
      tk.rho = s.before.rho;
      tk.u = s.before.u;
      WallProfile& wall = s.tank_wall[kk];
      // Index 0 is unused, so the copy starts at node 1. p is not restored, because every later
      // use sets tk.p first.
      std::copy(s.before.wall.begin() + 1, s.before.wall.end(), wall.begin() + 1);
    }
    const double error = sum - s.flow_target;
    // Relative miss in percent. flow_target is above 0 under flow control, because the sheet check
    // enforces it. Example: target 2 g/s, sum 2.15 g/s gives 7.5 %, accepted at a 10 % tolerance.
    if (std::fabs(s.flow_target - sum) / s.flow_target * 100.0 <= s.tolerance) {
      s.ramp_rate = r;
      return;
    }
    // After trial 2 the bracket pair becomes (r_older, r_last); from then on the oldest pair drops
    // out.
    if (i >= 2) {
      r_older = r_last;
      e_older = e_last;
    }
    r_last = r;
    e_last = error;
  }
}

bool defueling_step(DefuelingState& s) {
  s.t += s.dt;
  s.step += 1;
  s.avg_count += 1;

  // Snapshot of every element before anything moves. h is the specific enthalpy p0/rho0 + u0,
  // which the neighbouring elements read as their upstream or downstream value.
  for (int e = 1; e <= s.n_elements; ++e) {
    DefuelElement& el = s.elem[static_cast<std::size_t>(e)];
    el.p0 = el.p;
    el.T0 = el.T;
    el.rho0 = el.rho;
    el.u0 = el.u;
    el.h = el.p0 / el.rho0 + el.u0;
    // The property calls here take pressure in MPa.
    const double p_mpa = el.p0 * 1e-6;
    el.cp = heat_capacity_pT(s.props, p_mpa, el.T0);
    el.k_gas = conductivity_pT(s.props, p_mpa, el.T0);
    el.mu = viscosity_pT(s.props, p_mpa, el.T0);
  }

  // The rate is searched only in step 1 and every tenth step; steps in between keep the last rate
  // found.
  if (s.in.flow_control && (s.step == 1 || s.step % 10 == 0)) ramp_rate_search(s);

  // MPa/min over dt. A negative rate from the search raises p_reg, which is the reversed-flow case
  // below.
  s.p_reg -= s.ramp_rate * 1e6 * s.dt / 60.0;
  s.T_reg_out = s.T_amb;
  s.summed_flow = 0.0;

  int k = 1;
  // Components are walked from the highest number down to 2. k counts the tank components as met
  // and indexes tank k through tank_elem.
  for (int c = s.sheet.ncomp; c >= 2; --c) {
    const std::size_t cc = static_cast<std::size_t>(c);
    if (s.sheet.comp_is_tank[cc]) {
      const std::size_t kk = static_cast<std::size_t>(k);
      const int e = s.tank_elem[kk];
      DefuelElement& el = s.elem[static_cast<std::size_t>(e)];
      DefuelTank& tk = s.tank[kk];
      if (s.step == 1) take_start_of_step_state(s, k);
      tk.p = s.p_reg;
      el.p = s.p_reg;
      const double h_in = tank_inner_h(s, k, s.p_reg);
      tank_discharge_step(s, k, el.h, h_in);
      el.T = tk.T;
      el.u = tk.u;
      el.rho = tk.rho;
      tk.soc = 100.0 * tk.rho / s.rho_ref;
      // Kept in kg/s per component. A line component reads the value of the tank component visited
      // just before it.
      s.comp_flow[cc] = (s.before.rho - tk.rho) * el.V / s.dt;
      s.summed_flow += s.comp_flow[cc];
      // The gas reaches the regulator at the tank's own state unless a line visited next carries it
      // (that line then reports its most downstream pipe element instead).
      tk.reg_inlet_p = tk.p;
      tk.reg_inlet_T = tk.T;
      s.last_tank_comp = c;
      ++k;
      continue;
    }
    // Line component: its pipe elements from the downstream end up; the end fitting keeps its state.
    const double mdot = s.comp_flow[static_cast<std::size_t>(s.last_tank_comp)];
    const int last = s.sheet.comp_last_elem[cc];
    // Runs from the element before the end fitting down to the first element; the fitting at
    // `last` is not stepped.
    for (int n = last - 1; n >= s.sheet.comp_first_elem[cc]; --n) {
      DefuelElement& el = s.elem[static_cast<std::size_t>(n)];
      el.p = s.p_reg;
      const double h_in = pipe_inner_h(el, mdot);
      // Skips the end fitting. For the highest component, last + 1 is the spare zero slot of elem.
      const double h_up = (n == last - 1) ? s.elem[static_cast<std::size_t>(n) + 2].h
                                          : s.elem[static_cast<std::size_t>(n) + 1].h;
      // Reversed flow (regulator pressure rising) enters from the element downstream, or at the
      // most downstream element from the regulator, whose gas is at p_reg and the ambient temperature.
      double h_down = 0.0;
      if (mdot < 0.0) {
        h_down = n > s.sheet.comp_first_elem[cc] ? s.elem[static_cast<std::size_t>(n - 1)].h
                                                 : s.p_reg / density_pT(s.props, s.p_reg, s.T_reg_out) +
                                                       internal_energy_pT(s.props, s.p_reg, s.T_reg_out);
      }
      pipe_element_step(s, n, mdot, h_up, el.h, h_in, h_down);
      // Each element in turn overwrites the inlet of the tank visited before, so the first element
      // of the line (the last stepped) remains.
      if (k > 1) {
        DefuelTank& fed = s.tank[static_cast<std::size_t>(k - 1)];
        fed.reg_inlet_p = el.p;
        fed.reg_inlet_T = el.T;
      }
    }
  }

  // Running mean. Example: count 3, mean 2, new 5 gives (2*2 + 5) / 3 = 3. The reset every 100th
  // step makes the next mean that step's flow alone.
  s.avg_flow =
      (static_cast<double>(s.avg_count - 1) * s.avg_flow + s.summed_flow) / static_cast<double>(s.avg_count);

  // Starts far below any value, so the first tank always sets the maximum. Codes 0 and 1 use
  // pressure in MPa and temperature in degC; codes 2-4 use SOC.
  double stop_quantity = -1.0e6;
  for (int kk = 1; kk <= s.n_tanks; ++kk) {
    const std::size_t i = static_cast<std::size_t>(kk);
    const DefuelElement& el = s.elem[static_cast<std::size_t>(s.tank_elem[i])];
    double q = s.tank[i].soc;
    if (s.in.stop_code == 0) q = el.p / 1e6;
    if (s.in.stop_code == 1) q = el.T - kKelvinOffset;
    stop_quantity = std::max(stop_quantity, q);
  }
  if (s.step % 100 == 0) s.avg_count = 0;
  // Stops only when every tank's quantity is at or below the end value.
  if (s.in.end_value >= stop_quantity) s.running = DefuelingRun::kStopped;

  if (s.running == DefuelingRun::kRunning) {
    char message[320];
    // Written as a negation so a NaN pressure also stops the run.
    if (!(s.p_reg > 0.0)) {
      std::snprintf(message, sizeof message,
                    "at t = %.3f s the regulator pressure has fallen to %.6g MPa before the stop "
                    "criterion (largest tank value %.6g, end value %.6g) was reached",
                    s.t, s.p_reg / 1e6, stop_quantity, s.in.end_value);
      stop_run(message);
    }
    if (s.t > s.max_sim_time) {
      std::snprintf(message, sizeof message,
                    "the stop criterion (largest tank value %.6g, end value %.6g) was not reached "
                    "within %.0f s of simulated time; the ramp rate (%.6g MPa/min) or flow target "
                    "(%.6g g/s) cannot end this run",
                    stop_quantity, s.in.end_value, s.max_sim_time, s.ramp_rate, s.flow_target);
      stop_run(message);
    }
  }
  // A row is also due in the stopping step, so the final state is always written.
  return s.t >= s.next_output || s.running == DefuelingRun::kStopped;
}

void defueling_run(DefuelingState& s, const std::string& result_path, std::FILE* console) {
  // Runs before the file is opened, so the header can use the tank count and numbers.
  defueling_setup(s);
  std::FILE* out = std::fopen(result_path.c_str(), "w");
  if (out == nullptr) {
    throw InputError(result_path + ": the result file cannot be opened for writing");
  }
  try {
    write_result_header(out, s);
    write_first_row(out, s);
    while (s.running == DefuelingRun::kRunning) {
      if (defueling_step(s)) {
        write_progress_line(console, s);
        write_result_row(out, s);
        // The output interval is at least 1 s and the step at most 0.05 s, so each step can have
        // at most one row due.
        s.next_output += s.output_interval;
      }
    }
  } catch (...) {
    std::fclose(out);
    std::remove(result_path.c_str());
    throw;
  }
  std::fclose(out);
}

}  // namespace tavrin
