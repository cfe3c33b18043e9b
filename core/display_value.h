// A parameter as the number the panel's read-out stands for, in its unit
// (dB, %, ms, Hz, the ratio, 0/1 for a switch): the form in which formats
// whose hosts carry plain numbers (LV2 control ports) exchange values. The
// mapping to the normalized value is the one the parameter table gives, so a
// number taken from one format lands on the normalized value another format
// holds for the same read-out.
#pragma once

namespace qvx {

struct DisplayRange {
  float min, max;      // min < max
  float defaultValue;  // the value of the first factory program, with which an instance starts
  bool logarithmic;    // the knob moves geometrically
  bool toggled;        // a switch: 0 or 1
  const char* unit;    // "dB", "%", "ms", "Hz", "ratio", or "" for a switch
};

// For index 0..19.
DisplayRange DisplayRangeOf(int index) noexcept;

// The number for a normalized value. The compression ratio is 1/d, with
// everything from 100 upwards (the read-out's "oo") at the top of its range,
// 100, which stands for the infinite ratio.
float ToDisplay(int index, float normalized) noexcept;

// The normalized value for a number, which is first brought into the range:
// of the floats next to the straight inverse, the one whose number is
// exactly the one given, if there is one. A number that does not compare
// (NaN) gives NaN; callers keep the value they had.
float FromDisplay(int index, float display) noexcept;

}  // namespace qvx
