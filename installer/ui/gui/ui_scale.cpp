/*
 * Holds the scale in one atomic, without ordering other memory.
 */
#include "installer/ui/gui/ui_scale.h"

#include <atomic>

namespace {
std::atomic<double> scaleValue{1.0};
}

double uiScale() { return scaleValue.load(std::memory_order_relaxed); }
void setUIScale(double scale) { scaleValue.store(scale, std::memory_order_relaxed); }

double uiScaleForSampleWidth(int width) {
    // 237 gives 1.0, 474 about 2.0.
    if (width < 238) return 1.0;
    return double(width) * (1.0 / 237.0);
}
