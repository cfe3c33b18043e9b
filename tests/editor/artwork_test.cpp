// The editor's artwork at every size: the window places controls, read-outs
// and meter bars by ScaledPx, and must find pictures of those sizes and the
// chassis's sockets and scales right under them.
#include "editor/art/artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/panel_layout.h"

namespace {

using namespace qvx;
using namespace qvx::editor;
using widgets::Bitmap;

constexpr ChannelLayout kLayouts[] = {ChannelLayout::Stereo, ChannelLayout::StereoSideChain,
                                      ChannelLayout::MonoSideChain};

TEST(Artwork, EveryPictureHasTheScaledSizeOfItsHundredPercentSize) {
  const struct {
    Picture picture;
    int width, height;
  } pictures[] = {
      {Picture::IndexPointer, kPointerSize, kPointerSize},     {Picture::KnobBody, kKnobSize, kKnobSize},
      {Picture::RedMicroswitch, kSwitchSize, kSwitchSize},     {Picture::GreenMicroswitch, kSwitchSize, kSwitchSize},
      {Picture::StripDial, kStripDialWidth, kStripDialHeight}, {Picture::MeterCover, kMeterWidth, kMeterHeight},
      {Picture::GainBar, kMeterWidth, kMeterHeight},
  };
  for (int scale : kEditorScales) {
    for (const auto& p : pictures) {
      const Bitmap& b = GetPicture(p.picture, scale);
      EXPECT_EQ(b.Width(), ScaledPx(p.width, scale)) << "picture " << int(p.picture) << " at " << scale << " %";
      EXPECT_EQ(b.Height(), ScaledPx(p.height, scale)) << "picture " << int(p.picture) << " at " << scale << " %";
    }
    for (ChannelLayout layout : kLayouts) {
      const Bitmap& b = Chassis(layout, scale);
      EXPECT_EQ(b.Width(), ScaledPx(kPanelWidth, scale)) << "layout " << int(layout) << " at " << scale << " %";
      EXPECT_EQ(b.Height(), ScaledPx(kPanelHeight, scale)) << "layout " << int(layout) << " at " << scale << " %";
    }
  }
}

TEST(Artwork, AnUnknownSizeGivesTheHundredPercentArtwork) {
  EXPECT_EQ(&GetPicture(Picture::KnobBody, 130), &GetPicture(Picture::KnobBody));
  EXPECT_EQ(&Chassis(ChannelLayout::MonoSideChain, 0), &Chassis(ChannelLayout::MonoSideChain));
  EXPECT_EQ(&ReadoutFont(-100), &ReadoutFont());
}

// A read-out is ScaledPx(kReadoutHeight) high with its baseline ScaledPx(11)
// from its top: the font must be baked at the size and every glyph fit.
TEST(Artwork, ReadoutFontIsBakedForEachSizeAndFitsItsLabel) {
  for (int scale : kEditorScales) {
    const widgets::Font& font = ReadoutFont(scale);
    const int baseline = ScaledPx(11, scale), height = ScaledPx(kReadoutHeight, scale);
    // A digit of Liberation Sans is 0.556 em wide.
    EXPECT_NEAR(font.Find('0')->advance / 64.0, 0.556 * 11 * scale / 100, 0.5) << scale << " %";
    for (int c = font.firstChar; c < font.firstChar + font.numChars; ++c) {
      const widgets::Glyph* g = font.Find(static_cast<char>(c));
      if (g->height == 0) continue;
      EXPECT_GE(baseline + g->yoff, 0) << "'" << char(c) << "' at " << scale << " %";
      EXPECT_LE(baseline + g->yoff + g->height, height) << "'" << char(c) << "' at " << scale << " %";
    }
  }
}

// The window shows a meter bar of 100 % height h as ScaledPx(h) device rows
// from ScaledPx(top), so panel row u of a meter must fill exactly the rows
// [ScaledPx(u), ScaledPx(u + 1)): in the chassis's scales and in the pictures
// laid over them. A segment is any colour brighter than the dark gaps.
TEST(Artwork, MeterSegmentsFillTheRowsTheWindowScalesThemTo) {
  auto isSegment = [](widgets::Pixel p) {
    return std::max({widgets::Red(p), widgets::Green(p), widgets::Blue(p)}) > 30;
  };
  for (int scale : kEditorScales) {
    // Checks the column of a meter whose top-left corner is (left, top) in b.
    auto checkColumn = [&](const Bitmap& b, int left, int top, bool gain, const char* what) {
      const int unitsPerDb = gain ? 9 : 3, segmentUnits = gain ? 7 : 2;
      const int x = left + ScaledPx(kMeterWidth, scale) / 2;
      for (int u = 0; u < kMeterHeight; ++u)
        for (int y = ScaledPx(u, scale); y < ScaledPx(u + 1, scale); ++y)
          ASSERT_EQ(isSegment(b.At(x, top + y)), u % unitsPerDb < segmentUnits)
              << what << " at " << scale << " %, row " << u << " (device row " << y << ")";
    };
    checkColumn(GetPicture(Picture::MeterCover, scale), 0, 0, false, "MeterCover");
    checkColumn(GetPicture(Picture::GainBar, scale), 0, 0, true, "GainBar");
    for (ChannelLayout layout : kLayouts) {
      const PanelLayout& p = PanelLayoutOf(layout);
      for (int m = 0; m < kNumMeters; ++m)
        if (p.hasMeter[m])
          checkColumn(Chassis(layout, scale), ScaledPx(p.meters[m].left, scale), ScaledPx(p.meters[m].top, scale),
                      m == meter::Gain, m == meter::Gain ? "chassis gain scale" : "chassis level scale");
    }
  }
}

// The sockets are drawn around the rounded corners where the window puts the
// lit switches, so every parameter switch's socket of a size is the same
// picture relative to its switch's box, at least inside its ring, where no
// faceplate shows through. Drawn at unrounded positions, they would differ
// by fractions of a pixel from one place to the next.
TEST(Artwork, EverySwitchSocketOfASizeSitsTheSameWayUnderItsSwitch) {
  for (int scale : kEditorScales) {
    const int size = ScaledPx(kSwitchSize, scale);
    const double centre = size / 2.0, inside = 6.4 * scale / 100 - 1;
    for (ChannelLayout layout : kLayouts) {
      const Bitmap& chassis = Chassis(layout, scale);
      const PanelLayout& p = PanelLayoutOf(layout);
      std::vector<Point> boxes;
      for (const ParamControl& c : p.controls)
        if (c.kind == ControlKind::Switch) boxes.push_back({ScaledPx(c.pos.left, scale), ScaledPx(c.pos.top, scale)});
      ASSERT_GE(boxes.size(), 2u);
      for (const Point& box : boxes)
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) > inside) continue;
            const widgets::Pixel first = chassis.At(boxes[0].left + x, boxes[0].top + y);
            const widgets::Pixel here = chassis.At(box.left + x, box.top + y);
            ASSERT_LE(std::abs(widgets::Red(here) - widgets::Red(first)) +
                          std::abs(widgets::Green(here) - widgets::Green(first)) +
                          std::abs(widgets::Blue(here) - widgets::Blue(first)),
                      3)
                << "layout " << int(layout) << " at " << scale << " %: socket at (" << box.left << ", " << box.top
                << ") differs at (" << x << ", " << y << ")";
          }
    }
  }
}

}  // namespace
