// Constants each module fixes at build time. The engine is shared by every edition, but these
// values are the edition's: each editions/<ed>/EditionSettings.cpp defines them.
#pragma once

// Colour bleed: an alpha (widened to double) below this counts as transparent.
extern const double AlphaThresholdBleed;
// Colour bleed: the least alpha sum of a transparent pixel's four neighbours that lets the
// diffusion fill it.
extern const double AlphaBleedAcceptSum;

// The run: true where the edition's fill-field step builds the opacity mask itself; otherwise
// the run driver asks for it right after that step.
extern const bool FillFieldBuildsOpacityMask;
