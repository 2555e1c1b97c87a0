// Second and third virial coefficients taken from the equation of state (always its virial form).
#pragma once

namespace hyprop {

// Second virial coefficient, m3/mol; status = 0.
double F_B_T(int& status, double T);
// Third virial coefficient, m6/mol2; status = 0.
double F_C_T(int& status, double T);

}  // namespace hyprop
