// The search for real pieces on a 4-plane rotor with 36 holes per plane and
// 6 piece masses (at most 2 in a hole), and least squares under limits on 7
// planes. Prints the time per search and the partial choices it examined.
#include <benchmark/benchmark.h>

#include <random>

#include "balance/DiscretePieces.h"
#include "balance/LimitedLeastSquares.h"

namespace orvella {
namespace {

MinMaxProblem Machine(int positions, int planes, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mag(0.01, 0.05), rad(0, 6.283185307179586), amp(1, 5);
  MinMaxProblem p;
  for (int j = 0; j < positions; ++j) {
    std::vector<Complex> row;
    for (int q = 0; q < planes; ++q) row.push_back(std::polar(mag(rng), rad(rng)));
    p.a.push_back(row);
    p.b.push_back(std::polar(amp(rng), rad(rng)));
  }
  return p;
}

void FourPlanes36Holes6Masses(benchmark::State& state) {
  const MinMaxProblem p = Machine(6, 4, static_cast<unsigned>(state.range(0)));
  const std::vector<Complex> ideal = LeastSquaresUnderLimits(p).c;
  PieceOptions o;
  o.masses = {1, 2, 5, 10, 20, 50};
  o.perHole = 2;
  o.planes.assign(4, PiecePlane{36, 5});
  long nodes = 0;
  for (auto _ : state) {
    const PieceSolution fit = FitPieces(p, {}, ideal, o);
    nodes = fit.nodes;
    benchmark::DoNotOptimize(fit.sumSquares);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(FourPlanes36Holes6Masses)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void LimitedLeastSquaresSevenPlanes(benchmark::State& state) {
  MinMaxProblem p = Machine(7, 7, 9);
  const std::vector<Complex> free = LeastSquaresUnderLimits(p).c;
  for (const Complex& c : free) p.maxWeight.push_back(0.5 * std::abs(c));
  for (auto _ : state) benchmark::DoNotOptimize(LeastSquaresUnderLimits(p).sumSquares);
}
BENCHMARK(LimitedLeastSquaresSevenPlanes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvella
