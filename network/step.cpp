// The random step. The number and order of draws are part of the behaviour:
// with the same generator, the same keys and edits give the same pointers and
// counters in every run. Every step takes 3 draws per node first, then one per
// contest and one more per contest between two nodes of (almost) no weight.
#include "network/network.h"
#include "network/random.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {

// r / attemptDivisor reaches both 0 and 1, so alpha 0 and beta 1 stay exact.
constexpr double attemptDivisor = 32767.0;
// (r + 1) * contestScale never gives 0, so gamma 0 never wins against a weight.
constexpr double contestScale = 3.0517578125e-05;  // 2^-15
// A contest whose gamma sum is at most this is decided by a second draw.
constexpr double leastGammaSum = 1e-7;

struct NodeScratch {
    double attemptDraw;
    double successDraw;
    bool acted;    // passed its attempt test and was not blocked
    bool yielded;  // lost a contest and keeps its pointer this step
};

// Typical networks fit on the stack; a larger one reuses a buffer that only
// ever grows, so after the first step at a size no step touches the heap.
constexpr int32_t stackNodes = 64;

NodeScratch* scratchFor(int32_t n, std::array<NodeScratch, stackNodes>& onStack) {
    if (n <= stackNodes) return onStack.data();
    thread_local std::vector<NodeScratch> large;
    if (large.size() < static_cast<size_t>(n)) large.resize(n);
    return large.data();
}

// A template rather than a DrawSource so that the generator's overload pays
// for no std::function.
template <typename Draw>
void stepWith(Network& network, Draw&& draw) {
    network.symmetrize();

    const int32_t n = network.nodeCount;
    const std::vector<double>& alpha = network.parameters[Parameter::alpha];
    const std::vector<double>& beta = network.parameters[Parameter::beta];
    const std::vector<double>& gamma = network.parameters[Parameter::gamma];
    std::vector<int32_t>& pointer = network.pointer;
    std::vector<int32_t>& target = network.target;

    std::array<NodeScratch, stackNodes> onStack;
    NodeScratch* scratch = scratchFor(n, onStack);

    // Every node's draws come before any turn, whatever the turns do.
    for (int32_t i = 0; i < n; ++i) {
        network.moved[i] = false;
        scratch[i].acted = false;
        scratch[i].yielded = false;
        scratch[i].attemptDraw = draw() / attemptDivisor;
        draw();  // taken only to advance the generator
        scratch[i].successDraw = draw() / attemptDivisor;
    }

    // Targets of j and later nodes still hold their start values here; the
    // pointers of earlier nodes already hold their new ones.
    for (int32_t j = 0; j < n; ++j) {
        int32_t searchFrom;
        if (!scratch[j].yielded) {
            // A node has one target, so at most one k matches; adjacency is
            // not consulted.
            for (int32_t k = j + 1; k < n; ++k) {
                if (target[j] != k || target[k] != j) continue;
                const double sum = gamma[j] + gamma[k];
                const double contestDraw = (draw() + 1) * contestScale;
                const double share = sum <= leastGammaSum ? (draw() + 1) * contestScale : gamma[j] / sum;
                if (share >= contestDraw)
                    scratch[k].yielded = true;
                else
                    scratch[j].yielded = true;
            }
        }

        const int32_t t = target[j];
        if (scratch[j].yielded) {
            searchFrom = pointer[j];
        } else if (t == -1 || network.adjacency[j][t] == 0) {
            pointer[j] = -1;
            searchFrom = -1;
        } else if (alpha[j] < scratch[j].attemptDraw) {
            searchFrom = pointer[j];
        } else if (scratch[t].acted && pointer[t] == j) {
            // t failed its success test while pointing here; only an earlier
            // turn can have set acted, so only a lower-numbered t blocks.
            searchFrom = pointer[j];
        } else {
            scratch[j].acted = true;
            if (beta[j] >= scratch[j].successDraw) {
                pointer[j] = t;
                network.moved[j] = true;
                network.moveCount[j] += 1;
                searchFrom = t;
            } else {
                searchFrom = pointer[j];
            }
        }
        target[j] = network.nextNeighbour(j, searchFrom);
    }

    network.stepCount += 1;
}

}  // namespace

void Network::step() {
    Random& random = processRandom();
    stepWith(*this, [&random] { return random.next(); });
}

void Network::step(const DrawSource& draw) { stepWith(*this, draw); }
