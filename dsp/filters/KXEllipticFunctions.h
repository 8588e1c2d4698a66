#pragma once

#include <cstdint>

/** Elliptic integrals and Jacobi elliptic functions of the elliptic filter prototype.

    The arithmetic-geometric mean keeps its three sequences (1000 values each) in buffers that
    belong to the calling thread, allocated on its first use and kept until the thread ends;
    ellipticF and jacobiSnCnDn read the sequences that their own agmSequence call left there.
    Each thread may therefore design on its own; a single call is not re-entrant.
*/

/** Status of agmSequence when its buffers cannot be allocated. */
constexpr int32_t kAgmNoMemory = -3700;

/** Complete elliptic integral of the first kind K(k), by Hastings' polynomial approximation
    (absolute error below 2e-8). Infinite for k = 1. */
double completeEllipticK (double k);

/** Runs the AGM from (a0, b0, c0) into the thread's buffers until (|a| + |b|) 1e-15 > c; returns
    the number of steps N (1 to 999; 999 when it does not converge) or kAgmNoMemory. */
int32_t agmSequence (double a0, double b0, double c0);

/** sn, cn and dn of u for modulus k (Abramowitz and Stegun 16.4). NaN when the AGM buffers
    cannot be allocated. */
void jacobiSnCnDn (double u, double k, double& sn, double& cn, double& dn);

/** Incomplete elliptic integral of the first kind F(phi | sin alpha). NaN when the AGM buffers
    cannot be allocated. */
double ellipticF (double phi, double alpha);

/** The u with sc(u, k) = x: F(atan |x|, asin k), negative for x <= 0. */
double inverseJacobiSc (double k, double x);

/** Complete integral K and modulus k belonging to the nome q = exp(-pi |tau|), from the theta
    functions: K = pi/2 theta3^2, k = theta2^2 / theta3^2. */
void ellipticFromNome (double tau, double& completeK, double& modulus);
