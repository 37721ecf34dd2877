// The marches of a render job's corners and pixel centres, a row at a time. The render pass
// asks for one march at a time, but in a fixed order: every corner of the job's tile row by
// row, then the centre of every pixel row by row (the adaptive evaluation's first probe). When
// it asks for the first position of such a row that is not known yet, the marches from that
// position to the row's end are made side by side (MarchMany) and kept for the calls that
// follow; any other position is marched on its own. A kept end is exactly the end a march of
// its own gives, so the order of the calls changes only the time they take.
//
// The kept rows belong to the calling thread and to the job; they are forgotten whenever the
// edition's fill images are made or released (ForgetRowMarches), which the render jobs only
// read.
#pragma once

#include <cstdint>

#include "editions/d/OpaqueMarch.h"

struct ImagePyramid;
struct JobRecord;

// The end of the march from corner position (x, y) of the job's tile over the field's planes
// and the mask (PrepareMarchField); a null job marches the position on its own.
void RowMarchEnd(const ImagePyramid* fieldX, const ImagePyramid* fieldY, const ImagePyramid* mask,
                 const JobRecord* job, float x, float y, float* endX, float* endY);

// Makes every kept row stale, on every thread.
void ForgetRowMarches();
