// The editor's pictures and its read-out font. All of them are drawn by the
// artwork generator (art/generate_artwork.cpp) at build time; this is how the
// editor reaches them at run time.
#pragma once

#include "core/channel_layout.h"
#include "editor/widgets/bitmap.h"
#include "editor/widgets/font.h"

namespace qvx::editor {

// The image list: index, role and transparent colour of each picture.
// Sizes are those at 100 %.
enum class Picture : int {
  IndexPointer = 0,      // 10 x 10, pointer dot of the large knobs
  KnobBody = 1,          // 49 x 49, knob body
  RedMicroswitch = 3,    // 13 x 13, lit parameter switch
  GreenMicroswitch = 4,  // 13 x 13, lit A/B switch
  StripDial = 5,         // 50 x 15, all black: the strip dials' invisible image
  MeterCover,            // 6 x 170, dark unlit segments over a level meter's lit scale
  GainBar,               // 6 x 170, the red gain-reduction bar
};

inline constexpr widgets::Pixel kPointerTransparent = widgets::Rgb(102, 102, 102);
inline constexpr widgets::Pixel kBlackTransparent = widgets::Rgb(0, 0, 0);

// Every picture and the font exist at each of the editor's sizes
// (kEditorScales, in percent); a size that is not one of them gives the
// 100 % artwork. Sizes are decoded on first use, each picture on its own, and
// kept until the library is unloaded. Call from the user-interface thread (or
// any thread: a concurrent first use waits for the one decoding).
//
// At a size, a picture is ScaledPx of its 100 % size in each direction and
// is drawn for the controls the window places by ScaledPx: the switches and
// the knob body centred on their pictures, the pointer dot on the centre of
// its picture (width / 2.0, height / 2.0), and the meter pictures' segments on
// the device rows ScaledPx of their panel rows, so that a meter picture of
// height ScaledPx(h) ends where the chassis's scale has row h begin.
const widgets::Bitmap& GetPicture(Picture picture, int scale = 100);
// The background ("Chassis") of a build: panel, legends, unlit switches, meter scales.
const widgets::Bitmap& Chassis(ChannelLayout layout, int scale = 100);
// The read-out font: Liberation Sans (Arial's metrics) at 11 pixels times
// scale / 100, with advances in whole pixels.
const widgets::Font& ReadoutFont(int scale = 100);

}  // namespace qvx::editor
