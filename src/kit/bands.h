#pragma once
// The machine's cores at work on bands of rows, knowing nothing of pictures; parallel.h adds a
// picture's progress and cancel flag.
#include <cstdint>
#include <functional>

using RowBandFunction = std::function<void(uint32_t rowBegin, uint32_t rowEnd)>;

struct SBandPlan {
    uint32_t band = 1;
    unsigned workers = 1;
};

// Rows of an operation: enough bands that progress moves smoothly and the cores finish close
// together, small enough that a cancel is seen soon; all cores for large jobs, one for small ones.
SBandPlan PlanRows(uint32_t rows);
// Few but large units (blocks of a file being compressed): bands of band units, a core for each.
SBandPlan PlanBands(uint32_t units, uint32_t band);

// Calls body once for each band of [0, units) (the last one shorter), handed out in increasing
// order to plan.workers threads. keepGoing, when given, is asked before each band starts and stops
// the run when it says no; bandDone, when given, hears how many units are done after each band.
// False when the run was stopped. body must not throw.
bool RunBands(uint32_t units, SBandPlan plan, const RowBandFunction& body, const std::function<bool()>& keepGoing = {},
              const std::function<void(uint32_t done)>& bandDone = {});
