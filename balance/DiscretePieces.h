// Corrections made of the pieces the user has: a list of piece masses
// (2, 5, 10, 20 g ...), at most K pieces in one hole, and per plane either
// N holes (the first at an offset angle, the others every 360/N degrees) or
// a free angle. A plane's load is one hole's stack of pieces, or two
// neighbouring holes' stacks (which together act as a weight between them);
// a free-angle plane takes one stack at any whole degree.
//
// The search finds, over every plane's loads together, the combination with
// the smallest predicted weighted sum of squared residuals (the effect on the
// sensors, not the distance to the ideal weights). It is exact, by branch and
// bound: planes are fixed one after another, and a partial choice is dropped
// as soon as the best any continuous weights in the remaining planes could do
// (the quadratic's exact minimum, a lower bound for any pieces) is no better
// than the best combination found.
//
// Plain double-precision complex arithmetic, no Qt.
#pragma once

#include <string>
#include <vector>

#include "balance/MinMaxSolver.h"
#include "balance/SolverOptions.h"

namespace orvella {

struct PiecePlane {
  int holes = 0;  // 0: a free angle
  double offsetDegrees = 0;
};

struct PieceOptions {
  std::vector<double> masses;      // the piece masses available (each in any number)
  int perHole = 1;                 // at most this many pieces in one hole
  std::vector<PiecePlane> planes;  // per plane; a missing entry is a free angle
};

// One hole's (or the free angle's) stack.
struct FittedStack {
  int hole = 0;  // from 1; 0 on a free-angle plane
  double degrees = 0;
  std::vector<double> pieces;  // masses, largest first
};

struct PieceSolution {
  bool found = false;
  std::vector<Complex> c;                      // per plane: what its stacks add up to
  std::vector<std::vector<FittedStack>> fits;  // per plane: the stacks to fit
  double sumSquares = 0;                       // predicted, of the pieces
  double idealSumSquares = 0;                  // of the ideal corrections given
  long nodes = 0;                              // partial choices examined
};

// The best combination for problem p (rows weighted by w; missing entries
// weigh 1); `ideal` are the ideal corrections, whose sum of squares is shown
// beside it. Not found when no masses are given.
PieceSolution FitPieces(const MinMaxProblem& p, const std::vector<double>& w,
                        const std::vector<Complex>& ideal, const PieceOptions& o);

// Every sum of at most `perHole` of `masses` (repeats allowed), each with
// its pieces, the empty stack first.
std::vector<std::pair<double, std::vector<double>>> Stacks(const std::vector<double>& masses,
                                                           int perHole);

// The pieces nearest in effect to a valid solution's corrections, over the
// positions the solution uses and with its sensor weights.
PieceSolution PiecesOf(const Project& m, const BalanceSolution& s, const SolverOptions& o,
                       const PieceOptions& pieces);

// The report section of the pieces to fit: per plane its stacks (hole and
// angle, the pieces), then the expected results per response channel with
// the pieces beside those of the ideal corrections, and both sums of squares.
std::string PiecesReportSection(const Project& m, const BalanceSolution& s,
                                const PieceOptions& pieces, const PieceSolution& fit);

}  // namespace orvella
