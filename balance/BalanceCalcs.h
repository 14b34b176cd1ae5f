// The balance computation: response vectors from the recorded runs,
// influence coefficients, correction weights for one plane (averaged
// per-channel corrections) or several planes (complex least squares through
// the normal equations, optionally reweighted so that the worst residual
// approaches the RMS residual), the expected vibration after correction, and
// the split of a correction onto two fixed balance locations.
//
// Every number is a 32-bit float: each operation computes in 64 bits and
// rounds its result, and the sums of the matrix products are rounded after
// every addition, so results match the single-precision arithmetic the
// procedure was designed with.
#pragma once

#include <array>
#include <vector>

#include "balance/VectorMath.h"
#include "model/Project.h"

namespace orvella {

// A complex matrix with room for 16 x 16 elements, indexed (row, column)
// from 1; the operations below take their sizes explicitly.
class CMatrix {
 public:
  static constexpr int kRoom = 16;
  RectVec& operator()(int row, int col) { return e_[Index(row, col)]; }
  const RectVec& operator()(int row, int col) const { return e_[Index(row, col)]; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kRoom + (col - 1));
  }
  std::array<RectVec, kRoom * kRoom> e_{};
};

// The working state of the last solution; rebuilt by every solution and
// never stored.
struct BalanceSolution {
  // [run slot 0..9][response position 1..8], rectangular.
  Table<Table<RectVec, 8>, kRunSlots, 0> ResponseVectors{};
  // [plane 1..8], rectangular.
  Table<RectVec, 8> EffectiveTrialWeights{};
  // [response position 1..8][plane 1..8]: change of the 1x vector per unit
  // of trial weight, rectangular.
  Table<Table<RectVec, 8>, 8> InfluenceCoeffs{};
  // [plane 1..8]: weight to add, polar.
  Table<PolarVec, 8> Corrections{};
  // [plane 1..8]: a correction split onto two fixed locations, polar; valid
  // where SplitDone is set.
  Table<PolarVec, 8> SplitLow{};
  Table<PolarVec, 8> SplitHigh{};
  Table<bool, 8> SplitDone{};
  // [response position 1..8]: expected 1x vector after correction, polar.
  Table<PolarVec, 8> ExpectedResults{};
  bool SolutionValid = false;
  // The coefficients came from a stored-coefficients file: the solution had
  // no trial runs and no trial weights (its report leaves them out).
  bool FromStoredCoefficients = false;
  // Passes of the weighted least-squares loop in the last multi-plane
  // solution (0 when it ran unweighted).
  int GoodmanPasses = 0;
};

// Channel numbers of the response channels (neither Tach nor Unused) in
// channel order: entry j - 1 is response position j.
std::vector<int> ResponseChannelList(const Project& m);

// Complex matrix operations on explicit sizes.
CMatrix MatConjTranspose(const CMatrix& a, int rows, int cols);
CMatrix MatMultiply(const CMatrix& a, const CMatrix& b, int rows, int inner, int cols);
CMatrix MatAdd(const CMatrix& a, const CMatrix& b, int rows, int cols);
// Gauss-Jordan inversion with partial pivoting of the n x n matrix g;
// false when a squared pivot magnitude is below 1e-14 (singular).
bool MatInvert(const CMatrix& g, int n, CMatrix& inverse);
// Scales H (planes x positions) column by column: H(p, j) * |r_j| / rms.
void GoodmanReweight(CMatrix& h, const CMatrix& residual, float rms, int planes, int positions);

// The spread of the residuals in the weighted loop: the RMS residual over
// all positions and the percentage by which the largest residual exceeds it,
// rounded to an integer with halves to even. A perfect fit (rms = 0) gives
// pct 0, which ends the reweighting.
struct ResidualSpread {
  float rms = 0;
  int pct = 0;
};
ResidualSpread MeasureResiduals(const CMatrix& residual, int positions);

// The one-plane and multi-plane solvers; read ResponseVectors and
// EffectiveTrialWeights, write InfluenceCoeffs, Corrections and
// ExpectedResults. SolveMultiPlane shows the singular-matrix message and
// returns false when the normal matrix is singular. Both throw
// ArithmeticFailure on a zero denominator or an overflow.
void SolveSinglePlane(const Project& m, BalanceSolution& s);
bool SolveMultiPlane(const Project& m, BalanceSolution& s);

// A plane's effective trial weight: the vector sum of its ten entries.
struct EffectiveWeight {
  PolarVec polar;
  RectVec rect;
};
EffectiveWeight CalcEffWt(const Project& m, int plane);

// The two checks of a solution; each shows its message and clears
// SolutionValid on failure.
void PrepareResponseVectors(Project& m, BalanceSolution& s);
void CheckEffectiveWeights(Project& m, BalanceSolution& s);

// The solution of the current step (trial, or trim when TrimMode is set):
// checks, solver, and the split onto fixed locations. Returns SolutionValid;
// the caller shows the solution window when it is true. An arithmetic
// failure in the solver is reported as its number and description and
// leaves SolutionValid cleared, with the results computed before the
// failure kept.
bool CalcBalanceSolution(Project& m, BalanceSolution& s);

// The masses at two locations A and B (degrees) that together act as the
// weight w at theta. `computed` is false when the locations are identical
// or opposite (the split is undefined there); the angles are then still
// reduced below 360.
struct SplitResult {
  PolarVec atA;
  PolarVec atB;
  bool computed = false;
};
SplitResult SplitWeight(float angleA, float angleB, float theta, float w);

// Splits each plane's correction onto the two fixed locations around its
// angle, for planes with fixed locations (LocationMode not 0) and at least
// one location; sets SplitDone where masses were computed.
void SplitCorrections(const Project& m, BalanceSolution& s);

// Messages of the solution.
extern const char* const kSingularMatrixMessage;

}  // namespace orvella
