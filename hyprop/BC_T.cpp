#include "hyprop/BC_T.h"

#include "hyprop/CONSTANTS.h"
#include "hyprop/HELMHOLTZ.h"
#include "hyprop/TOOLBOX.h"

namespace hyprop {

// At delta = 1.0e-8 the residual part is in its virial form, where phir_d -> B r and phir_dd -> C r^2.
double F__B_T(int& status, double T) {
  status = 0;
  return f__phi_r_d(f__tau(T), 1.0e-8) / F__RHOCRIT();
}

double F__C_T(int& status, double T) {
  status = 0;
  return F__PHI_R_DD(f__tau(T), 1.0e-8) / (F__RHOCRIT() * F__RHOCRIT());
}

}  // namespace hyprop
