// The UI scale: one process-wide factor that multiplies every size and
// position of the graphical pages.
//
// It is 1.0 until the graphical application measures the default font at
// start-up, and is then set once; pages read it on the main thread.
#pragma once

double uiScale();
void setUIScale(double scale);

// The scale for a default GUI font whose sample sentence is `width` pixels
// wide: width / 237 from 238 pixels on, else exactly 1.0.
double uiScaleForSampleWidth(int width);

// The sentence measured.
inline constexpr const char* kUIScaleSample = "The quick brown fox jumps over the lazy dog";
