// Condition texts come with a downloaded installation description: any
// input must evaluate to 1, 0 or -1 without a fault. The input is used as a
// condition of a manager holding a few variables (so the bracket forms are
// reached too), and as an already expanded condition.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/core/conditions.h"
#include "installer/core/variable_manager.h"

namespace {

VariableManager& manager() {
    static VariableManager* instance = [] {
        auto* m = new VariableManager();
        ErrorChain err;
        m->init(err, "HostInstallation", nullptr, nullptr);
        m->setValue("A", "x");
        m->setValue("N", "42");
        m->setValue("Path", "D:\\Apps\\Tool");
        m->set("R", "", "$A-$N", kVariableRecalculate, nullptr);
        return m;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int expanded = manager().evaluateCondition(text.c_str());
    const int direct = evaluateExpandedCondition(text.c_str());
    if (expanded < -1 || expanded > 1 || direct < -1 || direct > 1) __builtin_trap();
    char buffer[64];
    manager().expand(text.c_str(), buffer, sizeof buffer, false);
    return 0;
}
