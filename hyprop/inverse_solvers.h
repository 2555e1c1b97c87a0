// The inverse solvers (p,s), (p,h), (p,v). Internal units: K, Pa, m3/mol, J/mol, J/(mol K); the
// status convention of saturation.h.
#pragma once

namespace hyprop {

// Inverse solvers. Up to pc the saturation temperature splits the temperature range into liquid and
// vapour sides and a state between the saturated values is two-phase; where the saturation search
// fails (pressures close below pc) the whole range is searched, as above pc.
// Enthalpy (J/mol) of the state (p, s), with its temperature T, internal energy u and volume v.
double F_H_PS(int& status, double p, double s, double& T, double& u, double& v);
// Entropy (J/(mol K)) of the state (p, h), with its temperature T.
double F_S_PH(int& status, double p, double h, double& T);
// Temperature (K) of the state (p, v).
double F_T_PV(int& status, double p, double v);

}  // namespace hyprop
