// The layers as a barrier step left them (RootAction's Qv_KeepActionLayers
// and Qv_RestoreActionLayer): one copy of each layer's replayed record,
// keyed by the record, so that a replay after the step starts from what
// the step made of the strokes before it.
#pragma once

#include <cstdint>

struct Qv_Image;
struct Qv_KeptLayers;

// Copies the replayed record of every layer of the image that holds pixels;
// null when the image has no layer or a copy fails.
Qv_KeptLayers *Qv__KeepLayers(Qv_Image *image);
// Puts the kept copy of the record back (its pixels, rows marked painted,
// the record marked modified); false when none of its size and depth is kept.
bool Qv__RestoreKeptLayer(const Qv_KeptLayers *kept, Qv_Image *record);
// Bytes the copies hold; 0 for null.
uint64_t Qv__KeptLayersBytes(const Qv_KeptLayers *kept);
void Qv__FreeKeptLayers(Qv_KeptLayers *kept);
