// The double-double cores shared by exp, log and pow (internal to crmath).
#pragma once

#include "crmath/double_double.h"

namespace tavrin::cr::detail {

// exp(x.hi + x.lo) = result * 2^scale, result in [0.98, 2.02], relative error below 2^-100 (plus
// 2^-53 times |x.lo| in absolute terms). For |x.hi| < 746.
DD exp_core(DD x, int& scale);

// log(x) for a positive finite x (subnormal included), relative error below 2^-100.
DD log_core(double x);

}  // namespace tavrin::cr::detail
