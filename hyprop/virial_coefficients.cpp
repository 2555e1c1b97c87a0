#include "hyprop/virial_coefficients.h"

#include "hyprop/constants.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {

// At delta = 1.0e-8 the residual part is in its virial form, where phir_d -> B r and phir_dd -> C r^2.
double F_B_T(int& status, double T) {
  status = 0;
  return f_phi_r_d(f_tau(T), 1.0e-8) / F_RHOCRIT();
}

double F_C_T(int& status, double T) {
  status = 0;
  return F_PHI_R_DD(f_tau(T), 1.0e-8) / (F_RHOCRIT() * F_RHOCRIT());
}

}  // namespace hyprop
