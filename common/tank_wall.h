// Two-layer radial wall of a hydrogen tank (liner inside a CFRP shell): graded 150-node mesh, the
// implicit one-step conduction solve, and the secant iteration on the gas temperature that closes a
// tank's energy balance together with the wall solve. Shared by both simulators: the fueling
// simulator drives it from its fill state, the defueling simulator from its own tank and pipe records.
#pragma once

#include <array>
#include <cmath>

namespace tavrin {

inline constexpr int kWallNodes = 150;        // nodes 1..150 (index 0 is unused)
inline constexpr int kWallSlots = 151;        // storage of one wall profile, index 0..150
inline constexpr int kInnerLayerNodes = 50;   // liner: nodes 1..50
inline constexpr int kOuterLayerNodes = 100;  // CFRP: nodes 51..150

// One wall profile: temperatures in K at index 1..150 (1 = inner surface, 50 = last node of the inner
// layer, 150 = outermost node); index 0 is storage only.
using WallProfile = std::array<double, kWallSlots>;

// Material and geometry of a two-layer wall. Thicknesses in m, volumetric heat capacities
// (density x specific heat) in J/(m^3 K), conductivities in W/(m K).
struct WallLayers {
  double inner_diameter = 0.0;  // m, diameter of the inner surface
  double inner_thickness = 0.0;
  double inner_heat_capacity = 0.0;
  double inner_conductivity = 0.0;
  double outer_thickness = 0.0;
  double outer_heat_capacity = 0.0;
  double outer_conductivity = 0.0;
};

// The graded mesh and the parts of the finite-volume coefficients that do not depend on the time
// step or the boundary conditions. All per-node arrays use index 1..150. Every term is per unit
// length and divided by pi.
struct WallMesh {
  double diameter = 0.0;         // m, inner diameter D
  WallProfile x{};               // m, node position from the inner surface
  WallProfile r{};               // m, node radius D/2 + x
  WallProfile face{};            // m, face radius between node i and i+1 (valid for i = 1..149)
  WallProfile heat_capacity{};   // J/(m^3 K) of the node's layer
  WallProfile conductivity{};    // W/(m K) of the node's layer
  WallProfile lower_coupling{};  // a_i = -lambda_(i-1) 2 rho_(i-1/2) / (x_i - x_(i-1)), 0 at i = 1
  WallProfile upper_coupling{};  // c_i = -lambda_i 2 rho_(i+1/2) / (x_(i+1) - x_i), 0 at i = 150
  WallProfile lower_capacity{};  // (r_i^2 - rho_(i-1/2)^2) C_(i-1), 0 at i = 1 (divided by dt in the solve)
  WallProfile upper_capacity{};  // (rho_(i+1/2)^2 - r_i^2) C_i, 0 at i = 150
  double outer_perimeter = 0.0;  // m, 2 r_150: the outer surface term is h_out * 2 r_150
};

// Builds the mesh: in each layer (n nodes, thickness t) the spacing grows outwards by
// g = 2^(1/(n-1)) from one cell to the next, the first cell being d = (1 - g) t / (1 - g^n).
void build_wall_mesh(WallMesh& mesh, const WallLayers& layers);

// One backward-Euler step of length dt (s) of the wall, from the profile old_nodes to new_nodes
// (both indexed 1..150; they may not alias). Inner surface: gas at gas_T (K) through h_in
// (W/(m^2 K)); outer surface: ambient at ambient_T (K) through h_out (W/(m^2 K)). The tridiagonal
// system is solved by the Thomas algorithm on fixed 150-node work arrays; no allocation.
void solve_tank_wall(const WallMesh& mesh, const double* old_nodes, double* new_nodes, double gas_T,
                     double h_in, double h_out, double ambient_T, double dt);

// Outcome of the secant iteration on a gas temperature.
enum class SecantStatus {
  converged,    // residual within tolerance, or the temperature step below tolerance
  trial_limit,  // max_trials evaluations without convergence
  not_finite,   // a trial temperature was NaN or infinite
};

struct SecantResult {
  double temperature = 0.0;  // K, the final temperature (the last trial, or the last secant value)
  int trials = 0;            // number of evaluations made
  SecantStatus status = SecantStatus::converged;
};

inline constexpr double kSecantResidualTolerance = 1.0e-6;     // J
inline constexpr double kSecantTemperatureTolerance = 1.0e-6;  // K
inline constexpr int kSecantMaxTrials = 200;

// Secant iteration on a gas temperature, shared by the tank updates of both simulators and the pipe
// steps of the defueling simulator. Trial 1 is entry_T + offset, trial 2 entry_T - offset, then
// T_i = (T_(i-1) r_(i-2) - T_(i-2) r_(i-1)) / (r_(i-2) - r_(i-1)). `evaluate(T)` puts the control
// volume (gas state and wall profile) into the state of trial T and returns the energy residual in J.
// The iteration stops when |r_i| <= 1e-6 (the state is that of trial i), or when a secant value
// differs from the previous trial by less than 1e-6 K: that value is returned without being
// evaluated, so the state the caller holds is that of the previous trial. A non-finite trial
// temperature or more than max_trials evaluations end the iteration with the matching status; the
// caller decides how to stop.
template <class Evaluate>
SecantResult secant_temperature(double entry_T, double offset, int max_trials, Evaluate&& evaluate) {
  SecantResult result;
  double T_older = entry_T + offset;  // T_(i-2)
  double r_older = 0.0;
  double T_last = 0.0;  // T_(i-1)
  double r_last = 0.0;
  for (int i = 1;; ++i) {
    double T = 0.0;
    if (i == 1) {
      T = entry_T + offset;
    } else if (i == 2) {
      T = entry_T - offset;
    } else {
      T = (T_last * r_older - T_older * r_last) / (r_older - r_last);
      if (std::isfinite(T) && std::fabs(T_last - T) < kSecantTemperatureTolerance) {
        result.temperature = T;
        return result;
      }
    }
    if (!std::isfinite(T)) {
      result.temperature = T;
      result.status = SecantStatus::not_finite;
      return result;
    }
    if (result.trials >= max_trials) {
      result.temperature = T_last;
      result.status = SecantStatus::trial_limit;
      return result;
    }
    const double r = evaluate(T);
    ++result.trials;
    if (std::fabs(r) <= kSecantResidualTolerance) {
      result.temperature = T;
      return result;
    }
    if (i >= 2) {
      T_older = T_last;
      r_older = r_last;
    }
    T_last = T;
    r_last = r;
  }
}

}  // namespace tavrin
