// What the artwork generator (art/generate_artwork.cpp) writes into the
// generated art_data.cpp, which includes this header so that the compiler
// checks the tables against it. Every table has one row per editor size, in
// the order of kEditorScales. All of it is constant-initialised: nothing runs
// when the library is loaded.
#pragma once

#include "editor/panel_layout.h"
#include "editor/widgets/font.h"

namespace qvx::editor::artdata {

// One picture as PNG bytes.
struct PngBytes {
  const unsigned char* data;
  unsigned int size;
};

// The pictures of the image list, in the order of the generator's tables.
namespace slot {
enum Id : int { IndexPointer, KnobBody, RedMicroswitch, GreenMicroswitch, StripDial, MeterCover, GainBar };
}  // namespace slot
inline constexpr int kNumPictureSlots = 7;
// The chassis, by ChannelLayout.
inline constexpr int kNumChassis = 3;

extern const PngBytes kPictures[kNumEditorScales][kNumPictureSlots];
extern const PngBytes kChassisPictures[kNumEditorScales][kNumChassis];
extern const widgets::Font kReadoutFonts[kNumEditorScales];

}  // namespace qvx::editor::artdata
