// The process-wide state of the fueling simulator: the parameter sheet and property data, the
// network built from the sheet, the gas state of every element, the per-component flows, the
// vehicle tanks with their wall profiles, the run scalars, the running results over a fill run,
// and the ramp-rate search and result-file state that carry from run to run.
//
// One plain struct of fixed-capacity arrays (about 15 MB): main allocates it once
// (std::make_unique<FillState>()) and passes it by reference to free functions; nothing is
// allocated after start-up. Elements, components and tanks are numbered from 1 as in the sheet;
// element 0 is the station and component 0 stands for the station in the flow fields.
#pragma once

#include <array>
#include <cstdio>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "common/tank_wall.h"
#include "fueling/sweep_carry.h"

namespace tavrin {

// Capacities: elements 0..255, components 0..99, 29 children per component, 49 tanks.
inline constexpr int kElementSlots = kMaxElement + 1;      // 256
inline constexpr int kComponentSlots = kMaxComponent + 1;  // 100
inline constexpr int kChildSlots = kMaxChildren + 1;       // 30, children 1..29
inline constexpr int kTankSlots = kMaxTanks + 1;           // 50, tanks 1..49
inline constexpr int kMaxPipeWallNodes = 15;               // pipe wall nodes used, w_0..w_14

// Fixed values of a fill run.
inline constexpr double kFillTimeStep = 5.0e-5;  // s
inline constexpr int kStepsPerSecond = 20000;
inline constexpr int kTankUpdateSteps = 500;      // tank update interval at run start, steps
inline constexpr int kLateTankUpdateSteps = 100;  // interval once the fill nears its target SOC
inline constexpr int kLossRefreshSteps = 1000;    // losses along component 1
inline constexpr int kPeakSampleSteps = 20000;    // peak station flow sample
inline constexpr int kPipeWallSweepSteps = 25;    // pipe wall conduction sweep
inline constexpr int kPipeCoefficientSteps = 20;  // pipe inner coefficient refresh (window steps)
inline constexpr double kPrecoolRampTime = 30.0;  // s, station temperature ramp with precool_ramp

// Gas state of one element (element 0 is the station, without volume).
struct ElementState {
  double p = 0.0;    // Pa
  double T = 0.0;    // K
  double rho = 0.0;  // kg/m3
  double u = 0.0;    // J/kg, specific internal energy
  double m = 0.0;    // kg
  double V = 0.0;    // m3 (pipe: length pi/4 D^2; tank: id 11)
  // Copies taken at the start of each step.
  double p0 = 0.0;
  double T0 = 0.0;
  double rho0 = 0.0;
  double u0 = 0.0;
  double m0 = 0.0;
  double h = 0.0;      // J/kg, p0/rho0 + u0 (not kept for tank elements: nothing reads it)
  double cp = 0.0;     // J/(kg K) at (p0, T0)
  double k_gas = 0.0;  // W/(m K) at (p0, T0)
  double mu = 0.0;     // Pa s at (p0, T0)
  double SOC = 0.0;    // %, tank elements only: 100 rho / rho_ref
  // Whether mu, and cp with k_gas, have been looked up at this step's (p0, T0). A time step
  // looks them up only where it reads them (element_viscosity, element_transport): most elements
  // need them only at the refresh steps of the pipe coefficient and of the tank update.
  bool mu_current = false;
  bool cp_k_current = false;
};

// Constants of one element that follow from the sheet (set up at run start) and its pipe wall.
struct ElementSetup {
  bool end_fitting = false;     // any of ids 23, 24, 27, 28 > 0
  double flow_coef = 0.0;       // first of ids 23, 24, 27, 28 that is > 0 (meaning set by valve_model)
  double flow_coef_eff = 0.0;   // valve model 1's effective coefficient: flow_coef, or its power 0.4 below 1
  double inner_diameter = 0.0;  // m (end fitting: 0.006)
  double outer_diameter = 0.0;  // m (end fitting: 0.007)
  double length = 0.0;          // m (end fitting: 5.0)
  // End fitting of a line with pipe elements: it takes the state of the element before it at the
  // end of every step, so its start-of-step enthalpy is that element's.
  bool state_of_before = false;
  bool vessel = false;  // tank element: its enthalpy h is never read
};

// Pipe wall of one pipe element: its node temperatures and the constants of its explicit radial
// conduction model (shell j from r_i + j dr to r_i + (j + 1) dr).
struct PipeWall {
  WallProfile nodes{};         // K, w_0 = inner node .. w_(n-1) = outer node; all 151 set at run start
  double h_i = 0.0;            // W/(m2 K), inner coefficient; kept between refreshes and across runs
  double heat = 0.0;           // W, heat flow from the wall into the gas in the current step
  int n = 0;                   // nodes used, 5..15
  double r_i = 0.0;            // m, id 3 / 2
  double r_o = 0.0;            // m, id 4 / 2
  double length = 0.0;         // m, id 5
  double inner_area = 0.0;     // m2, A_in = pi id3 L
  double flow_area = 0.0;      // m2, pi/4 id3^2
  double diameter = 0.0;       // m, id 3
  double conductivity = 0.0;   // W/(m K), id 8
  double h_o = 0.0;            // W/(m2 K), id 10
  double log_ratio = 0.0;      // ln(r_o / r_i)
  double dr = 0.0;             // m, (r_o - r_i) / n
  double steady_factor = 0.0;  // W/K, 2 pi L lambda_w
  double steady_den = 0.0;     // ln(r_o/r_i) + lambda_w/(h_i r_i) + lambda_w/(h_o r_o), follows h_i
  std::array<double, kMaxPipeWallNodes> capacity{};  // J/K, C_j = pi ((r_j + dr)^2 - r_j^2) L rho_w c_w
  std::array<double, kMaxPipeWallNodes> area_in{};   // m2, A_j- = 2 pi r_j L
  std::array<double, kMaxPipeWallNodes> area_out{};  // m2, A_j+ = 2 pi (r_j + dr) L
};

// One vehicle tank.
struct TankState {
  double gas_T = 0.0;              // K, at the last tank update
  double gas_p = 0.0;              // Pa
  double gas_rho = 0.0;            // kg/m3
  double gas_u = 0.0;              // J/kg
  double injector_velocity = 0.0;  // m/s, at the last tank update
  WallProfile wall{};              // K, node 1 = liner inner surface, 50 = liner/CFRP boundary, 150 = outer
  int elem = 0;                    // tank element (same as tank_elem[k])
  int component = 0;               // tank component
  double volume = 0.0;             // m3, id 11
  double area = 0.0;               // m2, id 12
  double diameter = 0.0;           // m, id 14
  WallMesh mesh{};                 // graded two-layer mesh, built at run start
};

// Losses along the pipes of one branch (child j of line c) in the current step: velocity and
// Reynolds number at the line's mean flow, and the powers of the Reynolds number in the loss laws.
struct BranchLoss {
  double v = 0.0;             // m/s
  double re = 0.0;            // -
  double friction_pow = 0.0;  // re^-0.237 (set when the mean flow is above 1 g/s)
  double bend_pow = 0.0;      // re^-0.17 (set from 1 g/s on when the child has bends)
  double p_up = 0.0;          // Pa, end fitting pressure less the losses along the child, this step
};

// Stage of the ramp-rate search at a sweep point: the limit whose ramp rate it looks for, or
// finished once APRRoptimal is known. The stages go in this order.
enum class SearchStage {
  kAprrStandard,   // the hottest gas temperature meets the target temperature
  kAprrMfr,        // the peak station flow meets its limit
  kAprrHosePress,  // the ending hose pressure meets its limit
  kFinished,
};

// Where a fill run stands in its time loop.
enum class RunFlag {
  kSetUp,    // set up for a run, before its first step
  kRunning,  // the time loop goes on
  kEnding,   // the fill is complete: the step that set it is the last
};

// A measured station history that drives the station in place of the ramp (fueling/station_log.h).
struct StationLog;

struct FillState {
  // ---- Inputs ------------------------------------------------------------------------------
  RunConfig config;
  ParameterSheet sheet;
  PropertyData props;
  std::FILE* console = stdout;        // status screen and progress lines (tests may redirect it)
  StationLog* station_log = nullptr;  // when set, the station follows this log (replay)

  // ---- Driver and search (carried across runs) ---------------------------------------------
  double precool_temp = 0.0;  // degC, current sweep point ("Tprecool")
  int run_count = 0;          // fill runs started at the current sweep point ("Iteration #")
  SearchStage search_stage = SearchStage::kAprrStandard;
  bool search_done = false;    // set by the exporting run; ends the run loop of a sweep point
  bool export_run = false;     // while the next run is the exporting run
  int search_iter = 0;         // iteration counter of the current stage
  double aprr = 0.0;           // MPa/min, ramp rate of the next fill run
  double aprr_start = 0.0;     // MPa/min, ramp rate a sweep point starts with
  double aprr_floor = 0.0;     // MPa/min, lower bound of the search at the current point
  double aprr_accepted = 0.0;  // MPa/min, ramp rate accepted last
  double APRRstandard = 0.0;   // MPa/min; 0 = not (yet) determined
  double APRRmfr = 0.0;
  double APRRhosepress = 0.0;
  double APRRoptimal = 0.0;
  double prev_run_duration = 0.0;  // s, duration of the last run that ended with APRRoptimal set
  double aprr_prev = 0.0;          // MPa/min, previous search step (never reset)
  double resid_prev_std = 0.0;     // degC, previous residual of the APRRstandard stage (never reset)
  double resid_prev_mfr = 0.0;     // kg/s, of the APRRmfr stage (never reset)
  double resid_prev_hose = 0.0;    // MPa, of the APRRhosepress stage (never reset)
  // Which carried values (kCarry* bits: aprr_start and the four above) the current sweep point has
  // read before writing them itself, and which it has written: a point run on its own from another
  // carried state gives the same bytes as long as the values it read are the same.
  int carry_read = 0;
  int carry_written = 0;
  SweepOptions sweep_options;  // --point, --carry-in, --carry-out
  // APRRstandard bracket of the current sweep point: a ramp rate whose fill stayed below the target
  // temperature (with the end quantities the later stages need) and one whose fill went above it,
  // as close together as the runs so far allow.
  bool std_has_safe = false;
  double std_safe_aprr = 0.0;       // MPa/min
  double std_safe_max_T = 0.0;      // K, hottest gas temperature of that fill
  double std_safe_peak_flow = 0.0;  // kg/s
  double std_safe_station_p = 0.0;  // Pa, ending hose pressure
  bool std_has_hot = false;
  double std_hot_aprr = 0.0;  // MPa/min
  // A sweep point whose search ends without an answer (no ramp rate down to the floor meets a
  // limit): the flag, its one-line message, and the count of such points over the sweep.
  bool point_unanswered = false;
  std::array<char, 600> point_message{};
  int unanswered_points = 0;
  std::FILE* errors = stderr;  // messages of points without an answer (tests may redirect it)

  // Fill target, set by setup_fill_target at the start of each run.
  double rho_ref = 0.0;     // kg/m3, SOC reference density
  double end_target = 0.0;  // MPa (mode 0) or % SOC
  double end_tolerance = 0.0;
  double target_soc = 0.0;     // %
  double fill_progress = 0.0;  // fill measure P of the last step (MPa or %)

  // ---- Result files (exporting run) --------------------------------------------------------
  int output_interval = 1;           // s between time-series rows
  double next_row_time = 0.0;        // s
  double next_progress_time = 0.0;   // s
  double mat = 0.0;                  // degC, mass-averaged delivered-gas temperature
  double mat_num = 0.0;              // sum of 1/2 (m_(i-1) + m_i) T_i
  double mat_den = 0.0;              // sum of 1/2 (m_(i-1) + m_i)
  double mat_prev_flow = 0.0;        // kg/s, m of the last sample
  int mat_samples = 0;               // samples appended after sample 0
  std::FILE* series_file = nullptr;  // time-series file, open only during the exporting run

  // ---- Network (built at run start from the sheet) -----------------------------------------
  int nelem = 0;                            // N = comp_last_elem[ncomp]
  int ntanks = 0;                           // tanks found (equals sheet.ntank_comps)
  std::array<int, kTankSlots> tank_elem{};  // element of tank k
  std::array<std::array<int, kChildSlots>, kComponentSlots> child{};  // child(c, j), j = 1..
  std::array<int, kComponentSlots> branch_index{};                    // j such that child(parent, j) = c
  std::array<int, kComponentSlots> comp_tank{};                       // tank k of a tank component, else 0
  std::array<ElementSetup, kElementSlots> elem_setup{};
  std::array<int, kElementSlots> pipe_elems{};  // the pipe elements (of the line components), ascending
  int npipes = 0;
  // The elements of the line components with a balance of their own (the pipe elements, and the end
  // fitting of a line without any), ascending, and for each the end fitting that takes its state
  // (the last pipe element's end fitting), else 0.
  std::array<int, kElementSlots> balanced_elems{};
  std::array<int, kElementSlots> fitting_after{};
  int nbalanced = 0;
  std::array<int, kComponentSlots> line_comps{};  // the line components (not tanks), ascending
  int nlines = 0;
  double h_out_tank = 0.0;          // W/(m2 K), id 10 of the tank element with the highest number
  double chss_volume = 0.0;         // m3, sum of the tank volumes
  double initial_gas_temp_c = 0.0;  // degC, initial tank gas temperature (after the offset)

  // ---- Element, component and tank state ---------------------------------------------------
  std::array<ElementState, kElementSlots> elem{};
  std::array<PipeWall, kElementSlots> pipe_wall{};
  std::array<TankState, kTankSlots> tank{};
  WallProfile tank_wall_old{};  // wall profile at entry of the tank update in progress

  // Per line component c (index 0: the station and the line losses along component 1).
  std::array<double, kComponentSlots> line_length{};     // m, pipe elements only
  std::array<double, kComponentSlots> line_volume{};     // m3, pipe elements only
  std::array<int, kComponentSlots> bend_total{};         // sum of id 6 over the pipe elements
  std::array<double, kComponentSlots> equiv_diameter{};  // m, 2 sqrt(line_volume / (pi line_length))
  std::array<double, kComponentSlots> total_volume{};    // m3, all elements incl. the end fitting
  std::array<double, kComponentSlots> bend_coef{};       // 0.00241 alpha 90 of the equivalent diameter
  std::array<double, kComponentSlots> bend_x_pow{};      // x^0.84, x = 0.05 m / (equiv_diameter / 2)
  std::array<double, kComponentSlots> flow_area{};       // m2, pi/4 equiv_diameter^2
  std::array<double, kComponentSlots> length_ratio{};    // line_length / equiv_diameter
  std::array<double, kComponentSlots> outflow{};         // kg/s, through the end fitting this step
  std::array<double, kComponentSlots> mean_outflow{};    // kg/s, mean over the one-second window
  std::array<std::array<double, kChildSlots>, kComponentSlots> branch_flow{};      // kg/s into child j
  std::array<std::array<BranchLoss, kChildSlots>, kComponentSlots> branch_loss{};  // child j of line c
  std::array<double, kComponentSlots> friction_loss{};                             // Pa
  std::array<double, kComponentSlots> bend_loss{};                                 // Pa
  std::array<int, kComponentSlots> substeps{};  // sub-steps of line c in this step (1: none)

  // ---- Run scalars -------------------------------------------------------------------------
  double dt = kFillTimeStep;  // s
  int steps_per_second = kStepsPerSecond;
  double t = 0.0;  // s
  long long step = 0;
  int window_steps = 0;  // steps since the start of the one-second window
  int tank_update_interval = kTankUpdateSteps;
  RunFlag run_flag = RunFlag::kSetUp;
  double next_second = 1.0;  // s, the whole second at which the next window starts
  double T_amb = 0.0;        // K
  double T_cool = 0.0;       // K, precooling temperature of the sweep point
  double station_p = 0.0;    // Pa, hose pressure
  double station_T = 0.0;    // K
  double station_rho = 0.0;  // kg/m3
  double station_u = 0.0;    // J/kg
  double station_h = 0.0;    // J/kg

  // ---- Running results over a run ----------------------------------------------------------
  double peak_station_flow = 0.0;       // kg/s
  double max_tank_p = 0.0;              // Pa
  int max_tank_p_tank = 0;              // display number (tank_numbers) of the tank that set it
  double max_tank_T = 0.0;              // K
  int max_tank_T_tank = 0;              // display number
  int max_tank_T_elem = 0;              // tank element of the hottest tank
  int hottest_tank = 0;                 // tank k of the hottest tank
  double max_tank_soc = 0.0;            // %
  int max_tank_soc_tank = 0;            // display number
  int coldest_tank = 0;                 // tank k with the lowest gas temperature in the current step
  int coldest_elem = 0;                 // its element
  double max_injector_velocity = 0.0;   // m/s
  double end_injector_velocity = 0.0;   // m/s
  double mean_injector_velocity = 0.0;  // m/s (a sum over the steps until the end of the run)
};

}  // namespace tavrin
