#pragma once
// もし statements run from a plan: the statement keeps the もし plan of its text for as
// long as the run's caches hold it.

#include <cstdint>
#include <memory>

namespace vorn {

struct Runtime;
struct IfPlan;

struct IfPlanSlot {
    std::shared_ptr<const IfPlan> plan;
    uint64_t epoch = 0;
    int running = 0;  // runs of the statement in progress
};
std::shared_ptr<IfPlanSlot> MakeIfPlanSlot();

// Exactly IfStatement (rt), where the slot belongs to the text in ArgWo alone.
void IfStatement(Runtime& rt, IfPlanSlot& slot);

}  // namespace vorn
