// Result files and console progress lines of the fueling simulator.
#include "fueling/fill_results.h"

#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "common/temperatures.h"
#include "fueling/result_files.h"

namespace tavrin {

namespace {

// Wall nodes reported for each tank: liner inner surface, liner/CFRP boundary, CFRP outer surface.
constexpr int kLinerInnerNode = 1;
// Wall temperatures are read at these indices of each tank's wall array, so kOuterNode
// (kWallNodes) must be a valid index: the array holds at least kWallNodes + 1 entries.
constexpr int kBoundaryNode = kInnerLayerNodes;
constexpr int kOuterNode = kWallNodes;

}  // namespace

void write_user_input(const FillState& s, std::FILE* f) {
  std::fputs("User input\n", f);
  std::fprintf(f, "Ambient temp [degC], %.3f\n", s.sheet.ambient_temp);
  std::fprintf(f, "CHSS [L], %.3f\n", chss_litres(s));
  std::fprintf(f, "Initial gas press [MPa], %.3f\n", pini_mpa(s));
  std::fprintf(f, "Initial gas temp [degC], %.3f\n", s.initial_gas_temp_c);
  std::fprintf(f, "Target temp [degC], %.3f\n", s.sheet.target_temp);
  std::fprintf(f, "Target SOC [-], %.3f\n", s.target_soc);
  // The sheet's peak flow is in kg/s, like the station flow fed to mat_add_sample; the factor 1000
  // gives the g/s shown in the label.
  std::fprintf(f, "Allowable peak mass flow rate [g/s], %.3f\n", 1000.0 * s.sheet.allowable_peak_flow);
  std::fprintf(f, "Upper limit of hose pressure [MPa], %.3f\n", s.sheet.hose_pressure_limit);
}

void write_series_row(FillState& s, const char* first_fmt, double aprr_column) {
  std::FILE* f = s.series_file;
  // The receptacle values are the mean of the last element of the receptacle component and the
  // element after it, so that element r + 1 must exist in elem.
  const int r = s.sheet.comp_last_elem[static_cast<std::size_t>(s.sheet.receptacle_component)];
  const ElementState& rec = s.elem[static_cast<std::size_t>(r)];
  const ElementState& rec_next = s.elem[static_cast<std::size_t>(r) + 1];
  // Pressures are stored in Pa and temperatures in K; the factor 1e-6 and kKelvinOffset turn them
  // into the MPa and degC of the header.
  std::fprintf(f, first_fmt, s.t, 1000.0 * s.mean_outflow[0], 1.0e-6 * s.station_p,
               s.station_T - kKelvinOffset, s.mat, 0.5 * (rec.p + rec_next.p) * 1.0e-6,
               0.5 * (rec.T + rec_next.T) - kKelvinOffset);
  // Tanks run from index 1 to ntanks, and the tank's inlet is the element just before its gas
  // element. Each tank adds nine columns, in the order of the tank columns written by
  // write_series_header.
  for (int k = 1; k <= s.ntanks; ++k) {
    const TankState& tk = s.tank[static_cast<std::size_t>(k)];
    const int e = s.tank_elem[static_cast<std::size_t>(k)];
    const ElementState& inlet = s.elem[static_cast<std::size_t>(e - 1)];
    const ElementState& gas = s.elem[static_cast<std::size_t>(e)];
    std::fprintf(f, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", inlet.p * 1.0e-6,
                 inlet.T - kKelvinOffset, gas.p * 1.0e-6, gas.T - kKelvinOffset,
                 tk.wall[kLinerInnerNode] - kKelvinOffset, tk.wall[kBoundaryNode] - kKelvinOffset,
                 tk.wall[kOuterNode] - kKelvinOffset, gas.SOC, tk.injector_velocity);
  }
  std::fprintf(f, ",%.3f,%.3f\n", s.sheet.ambient_temp, aprr_column);
}

void write_series_header(FillState& s, double aprr_column) {
  std::FILE* f = s.series_file;
  std::fputs(
      "Time [s],Mass flow [g/s],Hose (breakaway) press [MPa],Hose (breakaway) temp [degC],MAT [degC],"
      "Receptacle press [MPa],Receptacle temp [degC]",
      f);
  for (int k = 1; k <= s.ntanks; ++k) {
    const int n = tank_number(s, k);
    std::fprintf(
        f,
        ",Vehicle tank #%d inlet press [MPa],Vehicle tank #%d inlet gas temp [degC],Vehicle tank #%d gas "
        "press [MPa],Vehicle tank #%d gas temp [degC],Vehicle tank #%d liner surface temp [degC],Vehicle "
        "tank #%d boundary temp between liner and CFRP [degC],Vehicle tank #%d CFRP outer surface temp "
        "[degC],Vehicle tank #%d SOC [-],Vehicle tank #%d inejector velocity [m/s]",
        n, n, n, n, n, n, n, n, n);
  }
  std::fputs(",Ambient temp [degC],APRR[MPa/min]", f);
  std::fputs("\n", f);

  const double amb = s.sheet.ambient_temp;
  const double pini = pini_mpa(s);
  // The initial row puts the hose and the receptacle at the initial pressure and the ambient
  // temperature, with zero flow; "%.f" prints time 0 with no decimals.
  std::fprintf(f, "%.f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", 0.0, 0.0, pini, amb, amb, pini, amb);
  const double gas_c = s.initial_gas_temp_c;
  for (int k = 1; k <= s.ntanks; ++k) {
    const double soc = s.elem[static_cast<std::size_t>(s.tank_elem[static_cast<std::size_t>(k)])].SOC;
    // In the initial row each tank's inlet is at the ambient temperature, while its gas and its
    // three wall nodes are all at the initial gas temperature. SOC comes from the set-up element
    // state and the injector velocity is 0.
    std::fprintf(f, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", pini, amb, pini, gas_c, gas_c, gas_c,
                 gas_c, soc, 0.0);
  }
  std::fprintf(f, ",%.3f,%.3f\n", amb, aprr_column);
}

namespace {

void write_summary(const FillState& s, std::FILE* f, double t_final) {
  // With several tanks, each maximum line also names the tank number that reached it; a single
  // tank needs no number.
  const bool one_tank = s.ntanks == 1;
  std::fputs("Note:\n", f);
  std::fputs(
      "APRRoptimal is the pressure ramp rate that is the minimum value among APRRstandard and APRRmfr and "
      "APRRhosepress.\n",
      f);
  std::fputs(
      "APRRstandard is the pressure ramp rate where both ending vehicle tank gas temperature and SOC meet "
      "the "
      "user defined target values.\n",
      f);
  std::fputs(
      "APRRmfr is the pressure ramp rate where the simulated maximum mass flow rate reaches the upper limit "
      "set "
      "by the user as well as the ending SOC ends in the user defined target value.\n",
      f);
  std::fputs(
      "APRRhosepress is the pressure ramp rate where the ending SOC ends in the user defined target value at "
      "the "
      "same time the hose pressure attains the upper limit set by the user.\n\n",
      f);
  std::fputs("Simulation results\n", f);
  std::fprintf(f, "t-final [s], %.3f\n", t_final);
  std::fprintf(f, "APRRoptimal [MPa/min], %.3f\n", s.APRRoptimal);
  std::fprintf(f, "APRRstandard [MPa/min], %.3f\n", s.APRRstandard);
  std::fprintf(f, "APRRmfr [MPa/min], %.3f\n", s.APRRmfr);
  std::fprintf(f, "APRRhosepress [MPa/min], %.3f\n", s.APRRhosepress);
  std::fprintf(f, "Peak mass flow rate [g/s], %.3f\n", 1000.0 * s.peak_station_flow);
  std::fprintf(f, "Ending hose press [MPa], %.3f\n", 1.0e-6 * s.station_p);
  if (one_tank) {
    std::fprintf(f, "Maximum gas press [MPa], %.3f\n", 1.0e-6 * s.max_tank_p);
    std::fprintf(f, "Maximum gas temp [degC], %.3f\n", s.max_tank_T - kKelvinOffset);
    std::fprintf(f, "Maximum SOC [-], %.3f\n", s.max_tank_soc);
  } else {
    std::fprintf(f, "Maximum gas press [MPa], %.3f, Tank #%d\n", 1.0e-6 * s.max_tank_p, s.max_tank_p_tank);
    std::fprintf(f, "Maximum gas temp [degC], %.3f, Tank #%d\n", s.max_tank_T - kKelvinOffset,
                 s.max_tank_T_tank);
    std::fprintf(f, "Maximum SOC [-], %.3f, Tank #%d\n", s.max_tank_soc, s.max_tank_soc_tank);
  }
  std::fprintf(f, "MAT [degC], %.3f\n", s.mat);
  std::fprintf(f, "Maximum inejctor velocity [m/s], %.3f\n", s.max_injector_velocity);
  std::fprintf(f, "Ending inejctor velocity [m/s], %.3f\n", s.end_injector_velocity);
  if (one_tank) {
    std::fprintf(f, "Time-average inejctor velocity [m/s], %.3f\n\n\n", s.mean_injector_velocity);
  } else {
    // The time-average velocity is taken from tank index 1 alone, so its line names that tank's
    // number.
    std::fprintf(f, "Time-average inejctor velocity [m/s], %.3f, Tank #%d\n\n\n", s.mean_injector_velocity,
                 tank_number(s, 1));
  }
  write_user_input(s, f);
}

}  // namespace

double progress_percent(const FillState& s) {
  // Example: fill_progress 0.45 with end_target 0.9 gives 50%.
  return 100.0 * s.fill_progress / s.end_target;
}

int output_interval_for(double prev_run_duration) {
  // Example: a previous run of 7000 s passes the 6000 s test but not the 8000 s one, so rows are
  // written every 3 s.
  if (prev_run_duration > 10000.0) return 5;
  if (prev_run_duration > 8000.0) return 4;
  if (prev_run_duration > 6000.0) return 3;
  if (prev_run_duration > 3000.0) return 2;
  return 1;
}

void mat_reset(FillState& s) {
  s.mat = s.sheet.ambient_temp;
  s.mat_num = 0.0;
  s.mat_den = 0.0;
  s.mat_prev_flow = 0.0;
  s.mat_samples = 0;
}

void mat_add_sample(FillState& s, double m, double T_c) {
  // Each sample is weighted by the mean of the previous flow and this flow (trapezoid rule).
  // Example: previous 0.02 kg/s, now 0.04 kg/s at 20 degC, so w = 0.03, num grows by 0.6 and den
  // by 0.03. The first sample after mat_reset gets half its own flow as weight.
  const double w = 0.5 * (s.mat_prev_flow + m);
  s.mat_num += w * T_c;
  s.mat_den += w;
  s.mat_prev_flow = m;
  s.mat_samples += 1;
  // With no flow yet the average is undefined; it keeps its last value (the ambient temperature).
  if (s.mat_den > 0.0) s.mat = s.mat_num / s.mat_den;
}

void open_time_series(FillState& s) {
  s.output_interval = output_interval_for(s.prev_run_duration);
  // The first row is due one interval after time 0, because write_series_header has already
  // written the time-0 row.
  s.next_row_time = static_cast<double>(s.output_interval);
  s.next_progress_time = 1.0;
  if (!s.export_run) return;
  // MAT is restarted only in the exporting run, so only that run's samples make up the reported
  // MAT.
  mat_reset(s);
  const std::string path = result_file_name(s, ResultFile::kTimeSeries);
  s.series_file = create_result_file(path);
  write_series_header(s, s.aprr);
}

void output_step(FillState& s) {
  // Progress lines are printed only in search runs and begin with a carriage return, so each line
  // overwrites the previous one on the console.
  if (s.t >= s.next_progress_time) {
    if (!s.export_run) {
      std::fprintf(
          s.console,
          "\r******************* Iteration #%d: %5.2f %s (fueling time: %5.2f s) *******************",
          s.run_count, progress_percent(s), "%", s.t);
      std::fflush(s.console);
    }
    s.next_progress_time += 1.0;
  }
  if (s.t >= s.next_row_time) {
    if (s.export_run && s.series_file != nullptr) {
      // MAT is sampled only at row times, so it averages the station temperature over the
      // output-interval samples and not over every step.
      mat_add_sample(s, s.mean_outflow[0], s.station_T - kKelvinOffset);
      std::fprintf(s.console, "\r******************* Exporting data: %5.2f %s *******************",
                   progress_percent(s), "%");
      std::fflush(s.console);
      write_series_row(s, "%.0f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", s.APRRoptimal);
    }
    s.next_row_time += static_cast<double>(s.output_interval);
  }
}

void close_results(FillState& s) {
  if (!s.export_run || s.series_file == nullptr) return;
  // The final sample and the final row are written at the end time, which need not be a row time,
  // so the time is printed with three decimals.
  mat_add_sample(s, s.mean_outflow[0], s.station_T - kKelvinOffset);
  std::fprintf(s.console, "\r******************* Exporting data: 100.0 %s *******************", "%");
  s.search_done = true;
  write_series_row(s, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", s.APRRoptimal);

  const std::string series_path = result_file_name(s, ResultFile::kTimeSeries);
  std::FILE* series = s.series_file;
  // series_file is cleared before the close, so if close_result_file throws, abandon_time_series
  // finds no open file to close again.
  s.series_file = nullptr;
  close_result_file(series, series_path);

  // Example: nominal end pressure 70 MPa, initial 2 MPa and APRRoptimal 20 MPa/min give 60 × 68 /
  // 20 = 204 s.
  const double t_final = 60.0 * (s.sheet.nominal_end_pressure - pini_mpa(s)) / s.APRRoptimal;
  std::fprintf(s.console, "%.3f  %.3f  %.3f\n", s.sheet.nominal_end_pressure, pini_mpa(s), t_final);
  std::fflush(s.console);

  write_summary_and_record(
      series_path, result_file_name(s, ResultFile::kSummary), result_file_name(s, ResultFile::kLineRecord),
      [&](std::FILE* summary) { write_summary(s, summary, t_final); },
      [&](std::FILE* record) {
        // The line record holds six tab-separated fields: CHSS litres, ambient temperature,
        // t_final, MAT, initial pressure and the initial-temperature rule as an integer.
        std::fprintf(record, "%.1f\t%.2f\t%.3f\t%.3f\t%.1f\t%d\n", chss_litres(s), s.sheet.ambient_temp,
                     t_final, s.mat, pini_mpa(s), static_cast<int>(s.sheet.initial_temp_rule));
      });
}

void abandon_time_series(FillState& s) {
  if (s.series_file == nullptr) return;
  std::fclose(s.series_file);
  s.series_file = nullptr;
  // The partial file is removed by its computed name; the return value of remove is not checked.
  std::remove(result_file_name(s, ResultFile::kTimeSeries).c_str());
}

}  // namespace tavrin
