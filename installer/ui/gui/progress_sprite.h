// The picture of the themed progress bar, apart from any window: a two-row
// sprite (the rounded, shaded track on top, the track with the rounded,
// gradient indicator below) and the six pieces that a paint copies out of
// it for a value.
//
// The sprite is costly (distance fields, smoothing, gradients) and is built
// only when the bar's size or colours change; a value change is six copies.
// The pieces are worked out here so that their geometry, including the
// guards for bars too small for their corner size, can be checked without a
// display.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <array>
#include <vector>

// The smallest corner size that has a shape: the indicator's caps are
// c - 1 pixels wide and its corner field has radius c - 2.
inline constexpr int kMinProgressCap = 2;

// The corner size a W x H bar can hold: the requested one, lowered until the
// bar is at least 4c + 2 wide and 2c + 2 high; 0 when not even the smallest
// fits (the bar is then drawn flat).
int fittingProgressCap(int width, int height, int cap);

// Pixels of the indicator's middle piece for a value: value x (W - 4c + 2)
// / range in 64-bit arithmetic, 0 for a range of 0 or less.
int progressIndicatorLength(int value, int range, int width, int cap);

// One copy of a paint: from the sprite at `source` (top-left corner) to the
// bar at `destination`.
struct SpritePiece {
    wxPoint source;
    wxRect destination;
};

// The pieces for indicator length p on a W x H bar with corner size c (a
// fitting one): the six pieces in painting order when p > 1, else the
// sprite's whole top row (the empty track).
std::vector<SpritePiece> progressSpritePieces(int width, int height, int cap, int p);

// The sprite: W x 2H, the track in the top rows, the indicator over a copy
// of the track below. `cap` must be a fitting one of at least
// kMinProgressCap; an empty image otherwise.
wxImage buildProgressSprite(int width, int height, int cap, const wxColour& track, const wxColour& indicator,
                            const wxColour& parentBackground);

// A grid of colours, row-major, width x height.
struct ColourGrid {
    int width = 0;
    int height = 0;
    std::vector<wxColour> cells;
    wxColour& at(int row, int column) { return cells[size_t(row) * size_t(width) + size_t(column)]; }
    const wxColour& at(int row, int column) const { return cells[size_t(row) * size_t(width) + size_t(column)]; }
};

// n x n floats, row-major: dx^2 + dy^2 - r^2 with the two middle columns
// (rows) at distance 0.
std::vector<float> distanceField(int radius, int n);

// Every cell becomes factor x itself + (1 - factor) / 4 x each of its four
// neighbours (the nearest cell at the border), from a copy; a factor outside
// 0..1 is taken as 0.2.
void smoothGrid(ColourGrid& grid, float factor);
