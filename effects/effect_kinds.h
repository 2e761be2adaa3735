// Canvas effects 1 to 7, one function each, for the dispatcher in effects.cpp
// only (drift, 8, keeps state: effects/drift.h), and the draw they all make.
// Each runs once over `canvas` in place.
#pragma once

#include "effects/rotation.h"
#include "state/random.h"

void dripEffect();            // 1: sixteen strips slide down by 1 or 2 rows
void rayPushEffect();         // 2: forty rays from the centre push paint outward
void waveScatterEffect();     // 3: sparse pixels copy a sine-displaced neighbour
void tangentScatterEffect();  // 4: sparse pixels copy a tangent-displaced neighbour or clear
void lifeEffect();            // 5: the Life rule; a newborn takes its parents' mean
void softenEffect();          // 6: a painted pixel takes the mean of its painted neighbourhood
void whirlEffect();           // 7: painted pixels copied a small turn about the centre
// 8, drift, with its state: effects/drift.h

// nextRandom() % n: the effects' draws, made in the order written.
inline int drawBelow(int n)
{
    return nextRandom() % n;
}
