// The editor's pictures and its read-out font. All of them are drawn by the
// artwork generator (art/generate_artwork.cpp) at build time; this is how the
// editor reaches them at run time.
#pragma once

#include "core/channel_layout.h"
#include "editor/widgets/bitmap.h"
#include "editor/widgets/font.h"

namespace qvx::editor {

// The image list: index, role and transparent colour of each picture.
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

const widgets::Bitmap& GetPicture(Picture picture);
// The background ("Chassis") of a build: panel, legends, unlit switches, meter scales.
const widgets::Bitmap& Chassis(ChannelLayout layout);
// The read-out font: Liberation Sans (Arial's metrics) at 11 pixels.
const widgets::Font& ReadoutFont();

}  // namespace qvx::editor
