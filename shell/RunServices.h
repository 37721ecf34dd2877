// Small services of a run: progress phases, the clock in whole seconds and the seeding of
// the two random sources. All of them run on the host's thread.
#pragma once

#include <cstdint>

// One generation of the elementary cellular automaton rule 30 on a ring of 32 cells,
// byte by byte: the state bytes (s0's top bit is the first cell), the next value of the
// six inner cells of a byte, and the next value of its low and high edge cells.
struct Rule30Tables {
    uint8_t s0, s1, s2, s3;
    uint8_t inner[256];     // bits 1..6 of the next generation of an 8-cell row; bits 0 and 7 are 0
    uint8_t lowEdge[256];   // next low bit; its right neighbour comes from bit 7 of the index
    uint8_t highEdge[256];  // next high bit (in bit 7); its left neighbour comes from bit 0 of the index
};

// Progress phases of the ParameterBlock: phase p of n covers ((p - 1) + done) / n of the
// whole; phase -1 means no phase is running and silences the job runner's reports.
int32_t GetProgressPhase();
int32_t GetProgressPhaseCount();
void SetProgressPhaseCount(int32_t count);
void SetProgressPhase(int32_t phase);
void EndProgressPhases();
void ResetProgressIfHostRun();
void ResetProgressClock();

// Calendar time in whole seconds, truncated to 32 bits.
uint32_t CurrentTimeSeconds();

// Random sources: the C library's generator (seeded at every prepare) and the rule-30
// tables (seeded at every start).
void SeedCRandomFromClock();
void SeedRule30Tables(Rule30Tables* tables);
void BuildRule30Tables(Rule30Tables* tables, uint32_t seed);
