// Sub-steps of a line component whose small elements the explicit step of the flow path would
// overrun.
//
// A line element exchanges gas with its neighbours through its two faces; in the explicit step its
// new mass and energy follow from flows taken at the start of the step. That holds while an element
// passes a small part of its gas in one step. A short line of small bore between two fittings of a
// large flow coefficient (2.5 mm x 0.05 m holds about 2 mg of gas at 10 MPa, and passes 50 g/s, so
// 2.5 mg, more than its own gas, in one step of 50 us) swings from one step to the next: the
// pressure of its end fitting overshoots the pressures that drive the flows, the flows jump with it,
// and within a fraction of a second the element's temperature and pressure leave the physical range.
// Such a line is stepped in n sub-steps of dt / n in which its end fitting's pressure, density and
// temperature drive its flows afresh, its neighbours held at their start-of-step state as the
// explicit step holds them. A line that passes at most kLineThroughputLimit of each element's gas in
// a step is stepped as before, so results of lines of ordinary size are unchanged to the bit.
#include "fueling/line_substeps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "fueling/fill_network.h"
#include "fueling/flow_path.h"
#include "fueling/pipe_wall.h"

namespace tavrin {

namespace {

// Flow through the face after the volume w of a line of volume total, from f_in at its entry to
// `sum` at its end fitting (as in the element balances).
double face_flow(double f_in, double sum, double w, double total) {
  const double x = (sum - f_in) * w;
  return f_in + (x == 0.0 ? x : x / total);
}

// Flow coefficient of end fitting e and the parameter id that sets it (the first of 23, 24, 27, 28
// above 0).
int flow_coefficient_id(const FillState& s, int e) {
  for (const int id : {23, 24, 27, 28}) {
    if (s.sheet.param_table[static_cast<std::size_t>(e)][static_cast<std::size_t>(id)] > 0.0) return id;
  }
  return 23;
}

// "3 (sheet.csv:52)": the flow coefficient of end fitting e with the row that sets it.
std::string coefficient_text(const FillState& s, int e) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", s.elem_setup[static_cast<std::size_t>(e)].flow_coef);
  return std::string(text) + " (" + param_where(s, e, flow_coefficient_id(s, e)) + ")";
}

// The run cannot go on: element e of line c would need `need` sub-steps (or has no gas left).
[[noreturn]] void stop_overrun(const FillState& s, int c, int e, double f_u, double f_d, double need) {
  const auto ci = static_cast<std::size_t>(c);
  const ElementState& el = s.elem[static_cast<std::size_t>(e)];
  const int e_last = s.sheet.comp_last_elem[ci];
  const int e_in =
      c == 1 ? e_last : s.sheet.comp_last_elem[static_cast<std::size_t>(s.sheet.parent_component[ci])];
  char head[400];
  std::snprintf(
      head, sizeof head,
      "element %d (component %d) at t = %.5f s: its gas (%.3g kg) would pass through its faces %.3g "
      "times in one time step of %g s (%.3g kg/s in, %.3g kg/s out): %.0f sub-steps, where at most %d "
      "are allowed; ",
      e, c, s.t, el.m0, (f_u + f_d) * s.dt / el.m0, s.dt, f_u, f_d, need, kMaxLineSubsteps);
  std::string text = head;
  if (!(need > 0.0)) {
    std::snprintf(head, sizeof head, "element %d (component %d) at t = %.5f s: its gas is gone (%.3g kg); ",
                  e, c, s.t, el.m0);
    text = head;
  }
  if (e < e_last) {
    const ElementSetup& es = s.elem_setup[static_cast<std::size_t>(e)];
    std::snprintf(head, sizeof head, "the line element of %g m bore (%s) and %g m length (%s)",
                  es.inner_diameter, param_where(s, e, 3).c_str(), es.length, param_where(s, e, 5).c_str());
    text += head;
  } else {
    text += "the end fitting without a pipe element before it";
  }
  text += " is too small for the flow coefficients of the fittings around it, " + coefficient_text(s, e_in) +
          " upstream and " + coefficient_text(s, e_last) +
          " downstream: widen or lengthen the line, or lower the flow coefficients";
  throw RunStop(text);
}

}  // namespace

int line_substeps_needed(FillState& s, int c) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const int e_first = sh.comp_first_elem[ci];
  const int e_balanced = last_balanced_element(s, ci);
  const double f_in = c == 1 ? s.outflow[0]
                             : s.branch_flow[static_cast<std::size_t>(sh.parent_component[ci])]
                                            [static_cast<std::size_t>(s.branch_index[ci])];
  const double sum = s.outflow[ci];
  const double total = s.total_volume[ci];
  const double dt = s.dt;
  // Every face flow lies between f_in and sum (both at least 0), so an element whose gas exceeds
  // twice the larger of them over the limit needs no closer look.
  const double bound = 2.0 * std::max(f_in, sum) * dt;
  int n = 1;
  double W = 0.0;
  for (int e = e_first; e <= e_balanced; ++e) {
    const ElementState& el = s.elem[static_cast<std::size_t>(e)];
    W = W + el.V;
    if (bound <= kLineThroughputLimit * el.m0) continue;
    const double f_u = std::max(face_flow(f_in, sum, W - el.V, total), 0.0);
    const double f_d = std::max(face_flow(f_in, sum, W, total), 0.0);
    const double through = (f_u + f_d) * dt;
    if (through <= kLineThroughputLimit * el.m0) continue;
    const double need = std::ceil(through / (kLineThroughputLimit * el.m0));
    if (!(el.m0 > 0.0) || !(need <= static_cast<double>(kMaxLineSubsteps)))
      stop_overrun(s, c, e, f_u, f_d, need);
    n = std::max(n, static_cast<int>(need));
  }
  return n;
}

void line_substeps(FillState& s, int c, int n) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const int e_first = sh.comp_first_elem[ci];
  const int e_last = sh.comp_last_elem[ci];
  const int e_balanced = last_balanced_element(s, ci);
  const int valve_model = sh.valve_model;
  const double dt = s.dt / static_cast<double>(n);
  const double total = s.total_volume[ci];
  const double window = static_cast<double>(s.window_steps);

  // Inflow: through the station's or the parent's end fitting, from its start-of-step state to this
  // line's end fitting. When the parent is itself sub-stepped in this step its branch flow is
  // already the mean over its own sub-steps, and stays so.
  const auto parent = static_cast<std::size_t>(sh.parent_component[ci]);
  const auto branch = static_cast<std::size_t>(s.branch_index[ci]);
  const bool live_inflow = c == 1 || s.substeps[parent] <= 1;
  double in_p = 0.0;
  double in_rho = 0.0;
  double in_T = 0.0;
  double in_K = 0.0;
  double h_entry = s.station_h;
  if (c == 1) {
    in_p = s.station_p - s.friction_loss[0] - s.bend_loss[0];
    in_rho = s.station_rho;
    in_T = s.station_T;
    in_K = s.elem_setup[static_cast<std::size_t>(e_last)].flow_coef;
  } else {
    const auto pf = static_cast<std::size_t>(sh.comp_last_elem[parent]);
    in_p = s.branch_loss[parent][branch].p_up;
    in_rho = s.elem[pf].rho0;
    in_T = s.elem[pf].T0;
    in_K = s.elem_setup[pf].flow_coef;
    h_entry = s.elem[pf].h;
  }
  const double fixed_inflow = c == 1 ? s.outflow[0] : s.branch_flow[parent][branch];

  // Heat from the pipe walls, taken once for the step as in the plain step; the end fitting has none.
  const double mdot_mean = s.mean_outflow[ci];
  s.pipe_wall[static_cast<std::size_t>(e_last)].heat = 0.0;
  for (int e = e_first; e <= e_balanced; ++e) {
    const double Q =
        e < e_last ? pipe_wall_exchange(s, e, mdot_mean, s.elem[static_cast<std::size_t>(e)].T0) : 0.0;
    s.pipe_wall[static_cast<std::size_t>(e)].heat = Q;
  }

  // The elements start from their start-of-step state; the volume before each face, ascending.
  std::array<double, kElementSlots> face_volume{};
  double W = 0.0;
  for (int e = e_first; e <= e_balanced; ++e) {
    ElementState& el = s.elem[static_cast<std::size_t>(e)];
    el.m = el.m0;
    el.u = el.u0;
    el.rho = el.rho0;
    el.T = el.T0;
    el.p = el.p0;
    W = W + el.V;
    face_volume[static_cast<std::size_t>(e)] = W;
  }

  const int children = sh.child_count[ci];
  const ElementState& fitting = s.elem[static_cast<std::size_t>(e_balanced)];  // the end fitting's state
  const double K = s.elem_setup[static_cast<std::size_t>(e_last)].flow_coef;
  std::array<double, kChildSlots> branch_mass{};  // sum of the sub-step flows into each child
  double inflow_sum = 0.0;
  double out_mass = 0.0;
  double out_enthalpy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double f_in =
        live_inflow ? flow_element_flow(valve_model, in_p, fitting.p, in_rho, in_T, in_K) : fixed_inflow;
    double sum = 0.0;
    for (int j = 1; j <= children; ++j) {
      const auto k = static_cast<std::size_t>(s.child[ci][static_cast<std::size_t>(j)]);
      // The losses along the child are those of the step (from the mean flow and start-of-step state).
      const double loss =
          s.elem[static_cast<std::size_t>(e_last)].p0 - s.branch_loss[ci][static_cast<std::size_t>(j)].p_up;
      const double p_down = s.elem[static_cast<std::size_t>(sh.comp_last_elem[k])].p0;
      const double flow = flow_element_flow(valve_model, fitting.p - loss, p_down, fitting.rho, fitting.T, K);
      branch_mass[static_cast<std::size_t>(j)] += flow;
      sum += flow;
    }
    inflow_sum += f_in;
    out_mass += sum;
    out_enthalpy += sum * fitting.h;

    // Balances from the last element to the first: each reads the enthalpy of the element before
    // it, not yet moved on in this sub-step.
    for (int e = e_balanced; e >= e_first; --e) {
      ElementState& el = s.elem[static_cast<std::size_t>(e)];
      const double W_after = face_volume[static_cast<std::size_t>(e)];
      const double W_before = e == e_first ? 0.0 : face_volume[static_cast<std::size_t>(e - 1)];
      const double m_in = std::max(face_flow(f_in, sum, W_before, total), 0.0) * dt;
      const double m_out = std::max(face_flow(f_in, sum, W_after, total), 0.0) * dt;
      const double h_up = e == e_first ? h_entry : s.elem[static_cast<std::size_t>(e - 1)].h;
      const double m = el.m + m_in - m_out;
      el.u =
          (el.m * el.u + m_in * h_up - m_out * el.h + s.pipe_wall[static_cast<std::size_t>(e)].heat * dt) / m;
      el.m = m;
      el.rho = m / el.V;
      el.T = temperature_rhoE(s.props, el.rho, el.u);
      el.p = pressure_rhoT(s.props, el.rho, el.T);
      el.h = el.p / el.rho + el.u;
    }
  }

  // The step's flows are the means over the sub-steps: the mass each neighbour exchanges with the
  // line over the step is what the line gave or took.
  const double scale = 1.0 / static_cast<double>(n);
  double sum = 0.0;
  for (int j = 1; j <= children; ++j) {
    const double flow = branch_mass[static_cast<std::size_t>(j)] * scale;
    s.branch_flow[ci][static_cast<std::size_t>(j)] = flow;
    sum += flow;
  }
  s.mean_outflow[ci] += (sum - s.outflow[ci]) / window;
  s.outflow[ci] = sum;
  // The children take in the gas that left, at its mean enthalpy.
  if (out_mass > 0.0) s.elem[static_cast<std::size_t>(e_last)].h = out_enthalpy / out_mass;

  if (live_inflow) {
    const double f_in = inflow_sum * scale;
    if (c == 1) {
      s.mean_outflow[0] += (f_in - s.outflow[0]) / window;
      s.outflow[0] = f_in;
    } else {
      s.branch_flow[parent][branch] = f_in;
      double parent_sum = 0.0;
      for (int j = 1; j <= sh.child_count[parent]; ++j)
        parent_sum += s.branch_flow[parent][static_cast<std::size_t>(j)];
      s.mean_outflow[parent] += (parent_sum - s.outflow[parent]) / window;
      s.outflow[parent] = parent_sum;
    }
  }
}

}  // namespace tavrin
