// Correctly rounded elementary functions of the engines and the property library.
//
// Each function returns the double nearest to the exact mathematical value (ties to even), for every
// argument, on every processor and in every build: the results are a property of the mathematics,
// not of a C library version or of the processor's instruction set. Plain IEEE double arithmetic
// only (no fused multiply-add, which needs -ffp-contract=off on these sources; on 32-bit x86 the
// SSE2 unit, never the x87 stack), no code chosen at run time, nothing from the C library.
//
// Special values as in C99 Annex F (floating-point exceptions are not raised).
#pragma once

namespace tavrin::cr {

double exp(double x);
double log(double x);
double pow(double x, double y);
double cbrt(double x);

// xa = pow(x, a) and xb = pow(x, b), bit for bit, with log x taken once.
void pow_pair(double x, double a, double b, double& xa, double& xb);

}  // namespace tavrin::cr
