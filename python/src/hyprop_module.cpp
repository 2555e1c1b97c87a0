// _tavrin_hyprop: the double-precision property family of hyprop for Python (imported as tavrin.hyprop).
//
// Every routine of hyprop/family.h is offered by its own name. The numeric routines take numbers or
// numpy arrays, broadcast them against each other and loop in C++ with the interpreter lock released;
// scalars in give a float out. Units are the library's own, set with KPAMES (initially 3: Pa and degC,
// per kilogram). A result equal to one of the library's failure values (-1.0e20 argument out of range,
// -1.0e10 no convergence, -1.0e30 not available) becomes NaN, and the call issues one HypropWarning that
// counts the failures by cause; raw=True keeps the failure values and issues no warning.
//
// The library settings are process-wide. A reader-writer lock keeps every array call on one setting:
// KPAMES waits until the running calls have finished, and a call started after it sees the new value.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hyprop/constants.h"
#include "hyprop/family.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"
#include "hyprop/validity.h"

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::forcecast>;

// Shared by the property calls, exclusive for KPAMES.
std::shared_mutex settings_lock;

// The warning category, created at import.
PyObject* hyprop_warning = nullptr;

// Number of results per failure value.
struct Failures {
  // screened bumps exactly one of these counters for each result that equals a failure constant.
  // Its else-if chain means a result is never counted twice.
  std::size_t out_of_range = 0;
  std::size_t no_convergence = 0;
  std::size_t unavailable = 0;

  // vectorized compares this total with zero to decide whether to warn. warn then reports it as
  // the number of NaN results.
  std::size_t total() const { return out_of_range + no_convergence + unavailable; }
};

// How a result is screened for the library's failure values.
enum class Screen {
  NAN_AND_WARN,  // failure values become NaN, counted for the warning
  // screened still counts failures in this mode, but vectorized warns only under NAN_AND_WARN, so
  // raw=True stays silent.
  RAW,           // results as the library returns them
};

// NaN never compares equal to anything. A NaN that the library itself returns therefore matches no
// failure constant and passes through screened uncounted.
constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

// One result screened for the failure values (exact comparisons: the library returns these constants).
inline double screened(double r, Screen screen, Failures& failures) {
  // Each result is tested against the three constants in turn. The first match decides the
  // counter.
  if (r == hyprop::VALUE_OUT_OF_RANGE) {
    ++failures.out_of_range;
  } else if (r == hyprop::VALUE_NO_CONVERGENCE) {
    ++failures.no_convergence;
  } else if (r == hyprop::VALUE_UNAVAILABLE) {
    ++failures.unavailable;
  } else {
    // Results that match none of the constants come back unchanged, including NaN and infinities.
    return r;
  }
  // A failure value has been counted by now. RAW hands back the constant itself, and NAN_AND_WARN
  // hands back NaN.
  return screen == Screen::RAW ? r : quiet_nan;
}

// Appends ": n what" for the first nonzero count and ", n what" for later ones, skipping zero
// counts. For example, counts 1, 0, 2 give ": 1 out of range, 2 not available for hydrogen".
void append_count(std::string& text, std::size_t n, const char* what, bool& first) {
  if (n == 0) return;
  text += first ? ": " : ", ";
  text += std::to_string(n) + " " + what;
  first = false;
}

// One warning per call: "DHPT: 2 of 5 results are NaN: 1 out of range, 1 no convergence".
void warn(const char* name, std::size_t count, const Failures& failures) {
  // count is the size of the whole output, so a scalar call reads "DBT: 1 of 1 result is NaN".
  std::string text = std::string(name) + ": " + std::to_string(failures.total()) + " of " +
                     std::to_string(count) + (count == 1 ? " result is NaN" : " results are NaN");
  bool first = true;
  append_count(text, failures.out_of_range, "out of range", first);
  append_count(text, failures.no_convergence, "no convergence", first);
  append_count(text, failures.unavailable, "not available for hydrogen", first);
  // PyErr_WarnEx returns nonzero when a warnings filter turns the warning into an exception.
  // Throwing error_already_set raises that exception in Python. Stack level 1 attributes the
  // warning to the Python code that called the routine.
  if (PyErr_WarnEx(hyprop_warning, text.c_str(), 1) != 0) throw py::error_already_set();
}

// With the message switch on the library prints on the process's standard output through C stdio;
// Python's own buffered output is written first so that the lines keep their order.
void flush_python_stdout_if_messages() {
  // KPAMES documents only the value 1 as printing, so any other switch value skips the flush.
  if (hyprop::MESSAGE_SWITCH != 1) return;
  // sys.stdout is looked up on every call because Python code may replace it. It may be None or
  // lack flush, and both cases are skipped.
  py::object out = py::module_::import("sys").attr("stdout");
  if (!out.is_none() && py::hasattr(out, "flush")) out.attr("flush")();
}

// Broadcast shape of the arguments and the byte strides of each argument in that shape (0 along the
// axes it is broadcast over), by numpy's rules.
template <std::size_t N>
struct Broadcast {
  // Holds one entry per axis of the argument with the most axes. It is empty when every argument
  // is 0-d, and vectorized then returns a float.
  std::vector<py::ssize_t> shape;
  // strides[k][d] is the byte step of argument k along broadcast axis d. It is 0 where the
  // argument is missing that axis or has size 1 there, so the same element is reused.
  std::array<std::vector<py::ssize_t>, N> strides;
};

// Formats a shape like a numpy tuple for the broadcast error: (5,) for one axis, (2,3) for two,
// and () for a scalar.
std::string shape_text(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) {
    s += std::to_string(a.shape(d));
    s += (a.ndim() == 1 || d + 1 < a.ndim()) ? "," : "";
  }
  return s + ")";
}

// Arguments are right-aligned on their trailing axes. For shapes (3,1) and (4,), ndim is 2 and the
// second argument has offset 1, so the result is shape (3,4). The first argument gets strides
// [s0,0] and the second gets [0,s].
template <std::size_t N>
Broadcast<N> broadcast(const char* name, const std::array<Array, N>& in) {
  py::ssize_t ndim = 0;
  for (const Array& a : in) ndim = std::max(ndim, static_cast<py::ssize_t>(a.ndim()));
  Broadcast<N> b;
  b.shape.assign(static_cast<std::size_t>(ndim), 1);
  for (std::size_t k = 0; k < N; ++k) b.strides[k].assign(static_cast<std::size_t>(ndim), 0);
  for (std::size_t k = 0; k < N; ++k) {
    // This is the number of leading broadcast axes that argument k lacks. Those axes keep stride
    // 0.
    const py::ssize_t offset = ndim - in[k].ndim();
    for (py::ssize_t d = 0; d < in[k].ndim(); ++d) {
      const py::ssize_t n = in[k].shape(d);
      auto& size = b.shape[static_cast<std::size_t>(offset + d)];
      // A size-1 axis changes neither the size nor the stride. A size-0 axis counts as a real
      // size, so (0,) with (1,) gives an empty result, while (0,) with (3,) fails.
      if (n != 1) {
        // The size conflicts with one set by an earlier argument. For example, (3,) and (4,) give
        // "DHPT: arguments could not be broadcast together with shapes (3,) (4,)".
        if (size != 1 && size != n) {
          std::string text(name);
          text += ": arguments could not be broadcast together with shapes";
          for (const Array& a : in) {
            text += ' ';
            text += shape_text(a);
          }
          throw py::value_error(text);
        }
        size = n;
        // The argument's own byte strides are used, so the loop reads strided views in place
        // rather than assuming contiguous storage.
        b.strides[k][static_cast<std::size_t>(offset + d)] = in[k].strides(d);
      }
    }
  }
  return b;
}

// Calls f on every element of the broadcast arguments (GIL released, settings held shared) and writes
// the screened results into out, in C order.
template <std::size_t N, class F>
Failures fill(const Broadcast<N>& b, const std::array<const char*, N>& base, double* out, Screen screen,
              F&& f) {
  Failures failures;
  const std::size_t ndim = b.shape.size();
  // When every argument is 0-d, there is exactly one call and one output element.
  if (ndim == 0) {
    std::array<double, N> x{};
    for (std::size_t k = 0; k < N; ++k) x[k] = *reinterpret_cast<const double*>(base[k]);
    *out = screened(std::apply(f, x), screen, failures);
    return failures;
  }
  // If any axis has length zero, the output is empty and the function returns before calling f, so
  // no failures are counted.
  for (py::ssize_t n : b.shape)
    if (n == 0) return failures;
  // The last axis is walked directly with step. The outer axes are walked by the index odometer
  // below.
  const py::ssize_t inner = b.shape[ndim - 1];
  std::array<py::ssize_t, N> step{};
  for (std::size_t k = 0; k < N; ++k) step[k] = b.strides[k][ndim - 1];
  std::vector<py::ssize_t> index(ndim, 0);  // index over the outer axes (the last one stays 0)
  while (true) {
    // Each row's start is recomputed from base and the outer index, rather than accumulated, so no
    // pointer drift builds up across rows.
    std::array<const char*, N> p = base;
    for (std::size_t d = 0; d + 1 < ndim; ++d)
      for (std::size_t k = 0; k < N; ++k) p[k] += index[d] * b.strides[k][d];
    for (py::ssize_t i = 0; i < inner; ++i) {
      std::array<double, N> x{};
      for (std::size_t k = 0; k < N; ++k) x[k] = *reinterpret_cast<const double*>(p[k] + i * step[k]);
      *out++ = screened(std::apply(f, x), screen, failures);
    }
    // Next row: the outer index counts like an odometer, the last outer axis fastest.
    bool more = false;
    // Counting runs from axis ndim-2 down to 0. For a 1-d shape the loop body never runs, so more
    // stays false after the single row. For shape (2,3), index[0] goes 0, then 1, then wraps,
    // giving six results.
    for (std::size_t d = ndim - 1; d-- > 0;) {
      if (++index[d] < b.shape[d]) {
        more = true;
        break;
      }
      index[d] = 0;
    }
    if (!more) return failures;
  }
}

// The element-wise call of a routine of N double arguments: float for scalar arguments, otherwise an
// array of the broadcast shape.
template <std::size_t N, class F>
py::object vectorized(const char* name, const std::array<Array, N>& in, Screen screen, F&& f) {
  // Broadcast errors are raised here, while the GIL is still held and before the output is
  // allocated.
  const Broadcast<N> b = broadcast<N>(name, in);
  // A fresh array of the broadcast shape is C-contiguous, which is the order in which fill writes
  // sequentially. An empty shape gives a 0-d array with one element.
  Array out(b.shape);
  std::array<const char*, N> base{};
  // data() points at each argument's first element. The arrays in `in` stay alive for the whole
  // call, so the pointers remain valid without the GIL.
  for (std::size_t k = 0; k < N; ++k) base[k] = reinterpret_cast<const char*>(in[k].data());
  // The flush needs the interpreter, so it must happen before the GIL is released.
  flush_python_stdout_if_messages();
  Failures failures;
  {
    // This code and KPAMES both release the GIL before taking settings_lock, so no thread waits on
    // the lock while holding the interpreter. Array calls from several Python threads can then
    // share the lock at once.
    py::gil_scoped_release unlocked;
    std::shared_lock settings(settings_lock);
    // f calls hyprop only and touches no Python object, which is why it may run without the GIL.
    failures = fill<N>(b, base, out.mutable_data(), screen, f);
  }
  // The warning is issued after the lock is released and the GIL is reacquired, because
  // PyErr_WarnEx needs the interpreter.
  if (screen == Screen::NAN_AND_WARN && failures.total() != 0)
    warn(name, static_cast<std::size_t>(out.size()), failures);
  // Only all-scalar arguments give a float. Shape (1,) still returns a one-element array.
  if (b.shape.empty()) return py::float_(*out.data());
  return out;
}

Screen screen_of(bool raw) {
  return raw ? Screen::RAW : Screen::NAN_AND_WARN;
}

// Names of the bound routines, in the order of binding (module attribute ROUTINES).
std::vector<std::string> routine_names;

// The routine's own name is taken from its symbol, so a Python name cannot call another routine.
#define HYPROP_BIND_1(m, f, a, doc)                                                             \
  do {                                                                                          \
    routine_names.emplace_back(#f);                                                             \
    (m).def(                                                                                    \
        #f,                                                                                     \
        [](const Array& x, bool raw) {                                                          \
          return vectorized<1>(#f, {x}, screen_of(raw), [](double u) { return hyprop::f(u); }); \
        },                                                                                      \
        doc, py::arg(a), py::kw_only(), py::arg("raw") = false);                                \
  } while (false)

// kw_only makes raw keyword-only, so a stray third positional argument is rejected. The names a
// and b become the Python keyword names, for example DHPT(P=..., T=...).
#define HYPROP_BIND_2(m, f, a, b, doc)                                              \
  do {                                                                              \
    routine_names.emplace_back(#f);                                                 \
    (m).def(                                                                        \
        #f,                                                                         \
        [](const Array& x, const Array& y, bool raw) {                              \
          return vectorized<2>(#f, {x, y}, screen_of(raw),                          \
                               [](double u, double v) { return hyprop::f(u, v); }); \
        },                                                                          \
        doc, py::arg(a), py::arg(b), py::kw_only(), py::arg("raw") = false);        \
  } while (false)

// Equation-of-state routines of the export table: no failure values, results unscreened. Python
// offers them by their exported names (f__tau, ...); the C++ routines behind them are named f_tau, ....
#define HYPROP_BIND_EOS_1(m, name, f, a, doc)                                                \
  (m).def(                                                                                   \
      name,                                                                                  \
      [](const Array& x) {                                                                   \
        return vectorized<1>(name, {x}, Screen::RAW, [](double u) { return hyprop::f(u); }); \
      },                                                                                     \
      doc, py::arg(a))
// The EOS bindings offer no raw keyword and are not added to routine_names, so ROUTINES leaves
// them out.
#define HYPROP_BIND_EOS_2(m, name, f, doc)                                                                   \
  (m).def(                                                                                                   \
      name,                                                                                                  \
      [](const Array& x, const Array& y) {                                                                   \
        return vectorized<2>(name, {x, y}, Screen::RAW, [](double u, double v) { return hyprop::f(u, v); }); \
      },                                                                                                     \
      doc, py::arg("tau"), py::arg("delta"))

// Character-coded routines: one code (first character, either case), one float.
#define HYPROP_BIND_CODED(m, f, doc)                                                               \
  do {                                                                                             \
    routine_names.emplace_back(#f);                                                                \
    (m).def(                                                                                       \
        #f,                                                                                        \
        [](const std::string& code, bool raw) {                                                    \
          flush_python_stdout_if_messages();                                                       \
          double r = 0.0;                                                                          \
          {                                                                                        \
            std::shared_lock settings(settings_lock);                                              \
            r = hyprop::f(code);                                                                   \
          }                                                                                        \
          if (r == hyprop::VALUE_OUT_OF_RANGE && !raw) {                                           \
            const std::string text =                                                               \
                std::string(#f) + ": character code '" + code + "' not recognised; result is NaN"; \
            if (PyErr_WarnEx(hyprop_warning, text.c_str(), 1) != 0) throw py::error_already_set(); \
            return quiet_nan;                                                                      \
          }                                                                                        \
          return r;                                                                                \
        },                                                                                         \
        doc, py::arg("code"), py::kw_only(), py::arg("raw") = false);                              \
  } while (false)

}  // namespace

// The warning type is created before any binding, because warn and the coded routines issue it.
PYBIND11_MODULE(_tavrin_hyprop, m) {
  m.doc() = "Properties of normal hydrogen: the double-precision routine family of the hyprop library.";

  // Its base is RuntimeWarning, so filters on RuntimeWarning also apply to it. The dotted name
  // sets its module to tavrin.hyprop.
  hyprop_warning = PyErr_NewExceptionWithDoc(
      "tavrin.hyprop.HypropWarning",
      "Results of a hyprop routine replaced by NaN: argument out of range, no convergence or not available.",
      PyExc_RuntimeWarning, nullptr);
  // On failure the pending Python error propagates and the import fails.
  if (hyprop_warning == nullptr) throw py::error_already_set();
  // add_object takes its own reference. The global keeps the reference from creation, so warn can
  // use the type for as long as the process lives.
  m.add_object("HypropWarning", py::handle(hyprop_warning));

  // These constants are exported so that callers using raw=True can compare results against the
  // same values.
  m.attr("VALUE_OUT_OF_RANGE") = hyprop::VALUE_OUT_OF_RANGE;
  m.attr("VALUE_NO_CONVERGENCE") = hyprop::VALUE_NO_CONVERGENCE;
  m.attr("VALUE_UNAVAILABLE") = hyprop::VALUE_UNAVAILABLE;

  // Settings.
  m.def(
      "KPAMES",
      [](std::int32_t unit_code, std::int32_t message_switch) {
        // The GIL is released first, because the unique lock waits for every running array call to
        // finish. Those calls hold the shared lock without the GIL, and the wait should not stall
        // other Python threads.
        py::gil_scoped_release unlocked;
        std::unique_lock settings(settings_lock);
        hyprop::KPAMES(unit_code, message_switch);
      },
      "Set the unit code of pressure and temperature (1: bar, degC; 2: bar, K; 3: Pa, degC; any other value: "
      "Pa, K) and the message switch (1: the library prints one '****' line per failure on standard output; "
      "any other value: silent). Process-wide.",
      py::arg("unit_code"), py::arg("message_switch"));
  m.def(
      "current_settings",
      []() {
        // The shared lock keeps this read from interleaving with a KPAMES that is changing the
        // settings.
        std::shared_lock settings(settings_lock);
        return std::make_pair(static_cast<std::int32_t>(hyprop::UNIT_PT),
                              static_cast<std::int32_t>(hyprop::MESSAGE_SWITCH));
      },
      "The current (unit code, message switch) as KPAMES set them.");
  m.def(
      "USERFUNC",
      [](std::int32_t n) {
        // USERFUNC prints whatever the message switch.
        py::object out = py::module_::import("sys").attr("stdout");
        // Python's buffered output is written first so its lines stay ahead of USERFUNC's line.
        if (!out.is_none() && py::hasattr(out, "flush")) out.attr("flush")();
        return hyprop::USERFUNC(n);
      },
      "Test routine: prints 'In USERFUNC with argument N' on standard output and returns 3 N (32-bit).",
      py::arg("n"));
  // FUNC neither prints nor reads the settings, so it takes no lock and does no flush.
  m.def(
      "FUNC", [](std::int32_t n) { return hyprop::FUNC(n); }, "Test routine: returns N.", py::arg("n"));

  // Single-phase properties of pressure and temperature.
  HYPROP_BIND_2(m, DAJTPT, "P", "T", "Joule-Thomson coefficient, K/Pa");
  // P and T are in the units of the current KPAMES code. Each binding's place here also sets its
  // position in ROUTINES.
  HYPROP_BIND_2(m, DAKPT, "P", "T", "isentropic exponent");
  HYPROP_BIND_2(m, DALMPT, "P", "T", "thermal conductivity, W/(m K)");
  HYPROP_BIND_2(m, DAMUPT, "P", "T", "viscosity, Pa s");
  HYPROP_BIND_2(m, DBPPT, "P", "T", "isobaric expansion coefficient, 1/K");
  HYPROP_BIND_2(m, DBSPT, "P", "T", "isentropic compressibility, 1/Pa");
  HYPROP_BIND_2(m, DBTPT, "P", "T", "isothermal compressibility, 1/Pa");
  HYPROP_BIND_2(m, DBVPT, "P", "T", "isochoric pressure coefficient, 1/K");
  HYPROP_BIND_2(m, DCPPT, "P", "T", "isobaric heat capacity, J/(kg K)");
  HYPROP_BIND_2(m, DCVPT, "P", "T", "isochoric heat capacity, J/(kg K)");
  HYPROP_BIND_2(m, DGAMPT, "P", "T", "heat capacity ratio cp/cv");
  HYPROP_BIND_2(m, DHPT, "P", "T", "enthalpy, J/kg");
  HYPROP_BIND_2(m, DSPT, "P", "T", "entropy, J/(kg K)");
  HYPROP_BIND_2(m, DUPT, "P", "T", "internal energy, J/kg");
  HYPROP_BIND_2(m, DVPT, "P", "T", "specific volume, m3/kg");
  HYPROP_BIND_2(m, DWPT, "P", "T", "speed of sound, m/s");

  // Saturated liquid (..PD, ..TD) and saturated vapour (..PDD, ..TDD).
  HYPROP_BIND_1(m, DAKPD, "P", "isentropic exponent of the saturated liquid at P");
  // One-argument routines accept arrays of any shape. Broadcast copies that shape and its strides,
  // so a (2,3) input gives a (2,3) result.
  HYPROP_BIND_1(m, DAKPDD, "P", "isentropic exponent of the saturated vapour at P");
  HYPROP_BIND_1(m, DAKTD, "T", "isentropic exponent of the saturated liquid at T");
  HYPROP_BIND_1(m, DAKTDD, "T", "isentropic exponent of the saturated vapour at T");
  HYPROP_BIND_1(m, DCPPD, "P", "isobaric heat capacity of the saturated liquid at P, J/(kg K)");
  HYPROP_BIND_1(m, DCPPDD, "P", "isobaric heat capacity of the saturated vapour at P, J/(kg K)");
  HYPROP_BIND_1(m, DCPTD, "T", "isobaric heat capacity of the saturated liquid at T, J/(kg K)");
  HYPROP_BIND_1(m, DCPTDD, "T", "isobaric heat capacity of the saturated vapour at T, J/(kg K)");
  HYPROP_BIND_1(m, DCVPD, "P", "isochoric heat capacity of the saturated liquid at P, J/(kg K)");
  HYPROP_BIND_1(m, DCVPDD, "P", "isochoric heat capacity of the saturated vapour at P, J/(kg K)");
  HYPROP_BIND_1(m, DCVTD, "T", "isochoric heat capacity of the saturated liquid at T, J/(kg K)");
  HYPROP_BIND_1(m, DCVTDD, "T", "isochoric heat capacity of the saturated vapour at T, J/(kg K)");
  HYPROP_BIND_1(m, DGAMPD, "P", "cp/cv of the saturated liquid at P");
  HYPROP_BIND_1(m, DGAMPDD, "P", "cp/cv of the saturated vapour at P");
  HYPROP_BIND_1(m, DGAMTD, "T", "cp/cv of the saturated liquid at T");
  HYPROP_BIND_1(m, DGAMTDD, "T", "cp/cv of the saturated vapour at T");
  HYPROP_BIND_1(m, DHPD, "P", "enthalpy of the saturated liquid at P, J/kg");
  HYPROP_BIND_1(m, DHPDD, "P", "enthalpy of the saturated vapour at P, J/kg");
  HYPROP_BIND_1(m, DHTD, "T", "enthalpy of the saturated liquid at T, J/kg");
  HYPROP_BIND_1(m, DHTDD, "T", "enthalpy of the saturated vapour at T, J/kg");
  HYPROP_BIND_1(m, DSPD, "P", "entropy of the saturated liquid at P, J/(kg K)");
  HYPROP_BIND_1(m, DSPDD, "P", "entropy of the saturated vapour at P, J/(kg K)");
  HYPROP_BIND_1(m, DSTD, "T", "entropy of the saturated liquid at T, J/(kg K)");
  HYPROP_BIND_1(m, DSTDD, "T", "entropy of the saturated vapour at T, J/(kg K)");
  HYPROP_BIND_1(m, DUPD, "P", "internal energy of the saturated liquid at P, J/kg");
  HYPROP_BIND_1(m, DUPDD, "P", "internal energy of the saturated vapour at P, J/kg");
  HYPROP_BIND_1(m, DUTD, "T", "internal energy of the saturated liquid at T, J/kg");
  HYPROP_BIND_1(m, DUTDD, "T", "internal energy of the saturated vapour at T, J/kg");
  HYPROP_BIND_1(m, DVPD, "P", "specific volume of the saturated liquid at P, m3/kg");
  HYPROP_BIND_1(m, DVPDD, "P", "specific volume of the saturated vapour at P, m3/kg");
  HYPROP_BIND_1(m, DVTD, "T", "specific volume of the saturated liquid at T, m3/kg");
  HYPROP_BIND_1(m, DVTDD, "T", "specific volume of the saturated vapour at T, m3/kg");
  HYPROP_BIND_1(m, DWPD, "P", "speed of sound of the saturated liquid at P, m/s");
  HYPROP_BIND_1(m, DWPDD, "P", "speed of sound of the saturated vapour at P, m/s");
  HYPROP_BIND_1(m, DWTD, "T", "speed of sound of the saturated liquid at T, m/s");
  HYPROP_BIND_1(m, DWTDD, "T", "speed of sound of the saturated vapour at T, m/s");

  // Saturation line, enthalpy of vaporization, melting line and virial coefficients.
  HYPROP_BIND_1(m, DALHP, "P", "enthalpy of vaporization at P, J/kg");
  HYPROP_BIND_1(m, DALHT, "T", "enthalpy of vaporization at T, J/kg");
  // The result's units follow the unit code, just as the argument's do.
  HYPROP_BIND_1(m, DPST, "T", "saturation pressure at T");
  HYPROP_BIND_1(m, DTSP, "P", "saturation temperature at P");
  HYPROP_BIND_1(m, DPMLT, "T", "melting pressure at T");
  HYPROP_BIND_1(m, DTMLP, "P", "melting temperature at P");
  HYPROP_BIND_1(m, DBT, "T", "second virial coefficient, m3/mol");
  HYPROP_BIND_1(m, DCT, "T", "third virial coefficient, m6/mol2");

  // Two-phase mixtures of vapour quality X.
  HYPROP_BIND_2(m, DHPX, "P", "X", "enthalpy of the mixture of quality X at P, J/kg");
  // P and X broadcast against each other. A scalar P with X of shape (5,) gives ndim 1, with
  // stride 0 for P, and returns five results.
  HYPROP_BIND_2(m, DHTX, "T", "X", "enthalpy of the mixture of quality X at T, J/kg");
  HYPROP_BIND_2(m, DSPX, "P", "X", "entropy of the mixture of quality X at P, J/(kg K)");
  HYPROP_BIND_2(m, DSTX, "T", "X", "entropy of the mixture of quality X at T, J/(kg K)");
  HYPROP_BIND_2(m, DUPX, "P", "X", "internal energy of the mixture of quality X at P, J/kg");
  HYPROP_BIND_2(m, DUTX, "T", "X", "internal energy of the mixture of quality X at T, J/kg");
  HYPROP_BIND_2(m, DVPX, "P", "X", "specific volume of the mixture of quality X at P, m3/kg");
  HYPROP_BIND_2(m, DVTX, "T", "X", "specific volume of the mixture of quality X at T, m3/kg");

  // Vapour quality of a wet state.
  HYPROP_BIND_2(m, DXPH, "P", "H", "vapour quality at P and enthalpy H");
  HYPROP_BIND_2(m, DXPS, "P", "S", "vapour quality at P and entropy S");
  HYPROP_BIND_2(m, DXPU, "P", "U", "vapour quality at P and internal energy U");
  HYPROP_BIND_2(m, DXPV, "P", "V", "vapour quality at P and specific volume V");
  HYPROP_BIND_2(m, DXTH, "T", "H", "vapour quality at T and enthalpy H");
  HYPROP_BIND_2(m, DXTS, "T", "S", "vapour quality at T and entropy S");
  HYPROP_BIND_2(m, DXTU, "T", "U", "vapour quality at T and internal energy U");
  HYPROP_BIND_2(m, DXTV, "T", "V", "vapour quality at T and specific volume V");

  // Inverse routines.
  HYPROP_BIND_2(m, DHPS, "P", "S", "enthalpy from pressure and entropy, J/kg");
  HYPROP_BIND_2(m, DUPS, "P", "S", "internal energy from pressure and entropy, J/kg");
  HYPROP_BIND_2(m, DVPS, "P", "S", "specific volume from pressure and entropy, m3/kg");
  HYPROP_BIND_2(m, DTPH, "P", "H", "temperature from pressure and enthalpy");
  HYPROP_BIND_2(m, DTPS, "P", "S", "temperature from pressure and entropy");
  HYPROP_BIND_2(m, DTPV, "P", "V", "temperature from pressure and specific volume");
  HYPROP_BIND_2(m, DTUV, "U", "V", "temperature from internal energy and specific volume");
  HYPROP_BIND_2(m, DPUV, "U", "V", "pressure from internal energy and specific volume");
  HYPROP_BIND_2(m, DPTV, "T", "V", "pressure from temperature and specific volume");

  // Character-coded routines.
  HYPROP_BIND_CODED(m, DCRP, "critical point: code T, P, V (m3/kg), H (J/kg) or S (J/(kg K))");
  // The coded routines are not vectorized and keep the GIL. Only VALUE_OUT_OF_RANGE is turned into
  // NaN with its own warning, and any other failure value is returned as it is.
  HYPROP_BIND_CODED(m, DFC, "fluid constants: code M (molar mass, g/mol) or R (gas constant, J/(kg K))");
  HYPROP_BIND_CODED(m, DTRPL, "triple point: code T or P");
  // IDENTF is bound with m.def rather than a macro, so its name is appended here by hand.
  routine_names.emplace_back("IDENTF");
  m.def(
      "IDENTF",
      [](const std::string& code) {
        // No settings lock is taken here. The returned std::string becomes a Python str.
        flush_python_stdout_if_messages();
        return hyprop::IDENTF(code);
      },
      "Identification, 20 characters blank-padded: code C (formula), S (name) or V (version); twenty '?' for "
      "any other code.",
      py::arg("code"));

  // Placeholders: NaN (or VALUE_UNAVAILABLE with raw=True) for every argument.
  HYPROP_BIND_2(m, DAIPPT, "P", "T", "not available for hydrogen");
  // Each element that returns VALUE_UNAVAILABLE is counted under "not available for hydrogen". For
  // three such elements the warning reads "DALAPP: 3 of 3 results are NaN: 3 not available for
  // hydrogen".
  HYPROP_BIND_1(m, DALAPP, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DALAPT, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DALMPD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DALMPDD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DALMTD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DALMTDD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DAMUPD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DAMUPDD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DAMUTD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DAMUTDD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DEPSPD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DEPSPDD, "P", "not available for hydrogen");
  HYPROP_BIND_2(m, DEPSPT, "P", "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DEPSTD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DEPSTDD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPLDT, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPRPD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DPRPDD, "P", "not available for hydrogen");
  HYPROP_BIND_2(m, DPRPT, "P", "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPRTD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPRTDD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPSBT, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPSTD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DPSTDD, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DSIGP, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DSIGT, "T", "not available for hydrogen");
  HYPROP_BIND_1(m, DTLDP, "P", "not available for hydrogen");
  HYPROP_BIND_2(m, DTPH2, "P", "H", "not available for hydrogen");
  HYPROP_BIND_2(m, DTPS2, "P", "S", "not available for hydrogen");
  HYPROP_BIND_1(m, DTPSEUP, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DTSBP, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DTSPD, "P", "not available for hydrogen");
  HYPROP_BIND_1(m, DTSPDD, "P", "not available for hydrogen");

  // Equation-of-state routines of the export table (internal units; no failure values).
  HYPROP_BIND_EOS_1(m, "f__tau", f_tau, "T", "reduced inverse temperature Tc/T (T in K)");
  // The Python name and the C++ symbol differ here, so both are passed. These routines are always
  // screened RAW and take no raw keyword.
  HYPROP_BIND_EOS_1(m, "f__delta", f_delta, "v",
                    "reduced density 1/(v rho_c) of the molar volume v (m3/mol)");
  // This one takes no arguments, so it is neither vectorized nor locked.
  m.def(
      "f__gascon", []() { return hyprop::f_gascon(); }, "molar gas constant, J/(mol K)");
  // tau and delta broadcast like any other pair of arguments. The results are dimensionless, as
  // each docstring states.
  HYPROP_BIND_EOS_2(m, "f__h", f_h, "h/(RT) at (tau, delta)");
  HYPROP_BIND_EOS_2(m, "f__s", f_s, "s/R at (tau, delta)");
  HYPROP_BIND_EOS_2(m, "f__cv", f_cv, "cv/R at (tau, delta)");
  // F_B_T evaluates this same function at delta = 1.0e-8 and divides by F_RHOCRIT().
  HYPROP_BIND_EOS_2(m, "f__phi_r_d", f_phi_r_d, "residual d(phi_r)/d(delta) at (tau, delta)");
  HYPROP_BIND_EOS_2(m, "f__phi_r_td", f_phi_r_td, "residual d2(phi_r)/d(delta)d(tau) at (tau, delta)");

  // ROUTINES is set after every binding, so it holds each name appended above in binding order, as
  // an immutable tuple.
  m.attr("ROUTINES") = py::tuple(py::cast(routine_names));
}
