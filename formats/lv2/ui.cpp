// The LV2 user interfaces: the editor panel in an X11 child window of the
// host's (ui:X11UI), one interface per plug-in of the bundle, all in
// qvx-1_ui.so.
//
// The interface reaches its plug-in through ports alone, never through the
// instance, so that it works where the host runs it in another process:
//  - It hears of the plug-in by port_event: the parameters' control ports
//    (numbers in the panel's units, core/display_value.h) and the meters'
//    output ports (dB, formats/lv2/ports.h), kept in a cache the panel reads.
//  - It tells the plug-in of an edit by writing the parameter's port through
//    the host's write function; a gesture is framed by ui:touch grab and
//    release when the host offers ui:touch.
//
// Programs. An LV2 plug-in has no current program a user interface could
// read, so this editor keeps its own: the program last chosen in its menu,
// or 0 ("Full Reset") before any. Choosing a program writes its 20 factory
// values to the ports, as one gesture. Recall (the panel's button) returns to
// the factory values of that program: the program last chosen in this
// editor, or else the defaults (program 0, whose values are the ports'
// defaults). The choice lasts as long as the editor: an editor opened again
// starts at program 0. The host's own presets set the ports directly and do
// not change what Recall returns to.
//
// Size. The editor opens at EditorFrame::PreferredScale (the user's saved
// size or the display's) and tells the host through ui:resize. A size chosen
// in the panel's menu is asked of the host the same way, and taken if the
// host agrees (without ui:resize nobody makes room: the next opening takes
// it). The panel has fixed sizes, so a host's request through our own resize
// interface is accepted and leaves the size as it is.
//
// Everything here runs on the host's user-interface thread; nothing crosses
// the host boundary as an exception.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/channel_layout.h"
#include "core/display_value.h"
#include "core/editor_link.h"
#include "core/parameters.h"
#include "core/programs.h"
#include "editor/platform/editor_frame.h"
#include "editor/platform/x11/x11_frame.h"
#include "formats/lv2/ports.h"

namespace qvx::lv2 {
namespace {

constexpr int kMaxMeterPorts = 5;

// The plug-in as the editor sees it, over its ports.
class PortLink final : public EditorLink {
 public:
  PortLink(ChannelLayout layout, LV2UI_Write_Function write, LV2UI_Controller controller,
           const LV2UI_Touch* touch) noexcept
      : layout_(layout), ports_(PortLayoutOf(layout)), write_(write), controller_(controller), touch_(touch) {
    for (int i = 0; i < kNumParams; ++i) values_[i] = kFactoryPrograms[0].values[i];
    MeterPortValues(layout, MeterLevels{0, 0, 0, 0, 1}, meters_);  // at rest
  }

  // From the host: a port's value changed. Only plain floats (format 0) of
  // our control and meter ports count; anything else is left alone.
  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) noexcept {
    if (format != 0 || size != sizeof(float) || !buffer) return;
    float number;
    std::memcpy(&number, buffer, sizeof(float));
    if (std::isnan(number)) return;
    if (port < std::uint32_t(kNumParams)) {
      const float value = FromDisplay(int(port), number);
      if (std::isnan(value) || value == values_[port]) return;
      values_[port] = value;
      changed_ = true;
      return;
    }
    const std::uint32_t meter = port - std::uint32_t(ports_.firstMeter);
    if (port < std::uint32_t(ports_.firstMeter) || meter >= std::uint32_t(ports_.numMeters)) return;
    // The reduction is the last meter port; the others are levels.
    const bool reduction = int(meter) == ports_.numMeters - 1;
    const float low = reduction ? -kReductionTopDb : kFloorDb, high = reduction ? kReductionTopDb : kLevelTopDb;
    meters_[meter] = number < low ? low : (number > high ? high : number);
  }

  float Value(int index) const override { return Valid(index) ? values_[index] : 0.0f; }
  int Program() const override { return program_; }
  float FactoryValue(int program, int index) const override {
    return ProgramBank::Valid(program) && Valid(index) ? kFactoryPrograms[program].values[index] : 0.0f;
  }
  const char* ProgramName(int program) const override {
    return ProgramBank::Valid(program) ? kFactoryPrograms[program].name : "";
  }
  // All values of the factory program in one gesture: every port grabbed,
  // written, released.
  void ChooseProgram(int program) override {
    if (!ProgramBank::Valid(program)) return;
    program_ = program;
    for (int i = 0; i < kNumParams; ++i) Touch(i, true);
    for (int i = 0; i < kNumParams; ++i) Write(i, kFactoryPrograms[program].values[i]);
    for (int i = 0; i < kNumParams; ++i) Touch(i, false);
  }
  MeterLevels Meters() const override { return MeterLevelsOf(layout_, meters_); }
  bool TakeValuesChanged() override {
    const bool changed = changed_;
    changed_ = false;
    return changed;
  }

  void BeginEdit(int index) override {
    if (Valid(index)) Touch(index, true);
  }
  void Edit(int index, float value) override {
    if (Valid(index)) Write(index, value);
  }
  void EndEdit(int index) override {
    if (Valid(index)) Touch(index, false);
  }

 private:
  static bool Valid(int index) { return index >= 0 && index < kNumParams; }

  // The port gets the number; the cache the value the plug-in makes of it,
  // which is what the host sends back.
  void Write(int index, float value) {
    const float number = ToDisplay(index, value);
    write_(controller_, std::uint32_t(index), sizeof(float), 0, &number);
    const float held = FromDisplay(index, number);
    if (held != values_[index]) {
      values_[index] = held;
      changed_ = true;
    }
  }
  void Touch(int index, bool grabbed) {
    if (touch_ && touch_->touch) touch_->touch(touch_->handle, std::uint32_t(index), grabbed);
  }

  const ChannelLayout layout_;
  const PortLayout ports_;
  const LV2UI_Write_Function write_;
  const LV2UI_Controller controller_;
  const LV2UI_Touch* const touch_;  // null if the host does not offer it
  float values_[kNumParams];        // normalized
  float meters_[kMaxMeterPorts];    // the meter ports' numbers, in port order
  bool changed_ = true;             // the first refresh shows the cache
  int program_ = 0;                 // the program last chosen in the menu
};

// One open user interface: the link and the editor's window.
class Lv2Ui final : private editor::EditorHost {
 public:
  // Null if the host gave no parent window or the window cannot be made.
  static Lv2Ui* Create(ChannelLayout layout, LV2UI_Write_Function write, LV2UI_Controller controller,
                       LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;  // the host's window id
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
      const char* uri = (*f)->URI;
      if (!uri) continue;
      if (std::strcmp(uri, LV2_UI__parent) == 0) {
        parent = (*f)->data;
      } else if (std::strcmp(uri, LV2_UI__resize) == 0) {
        resize = static_cast<const LV2UI_Resize*>((*f)->data);
      } else if (std::strcmp(uri, LV2_UI__touch) == 0) {
        touch = static_cast<const LV2UI_Touch*>((*f)->data);
      }
    }
    if (!parent || !write || !widget) return nullptr;

    std::unique_ptr<Lv2Ui> ui(new Lv2Ui(layout, write, controller, resize, touch));
    ui->frame_ =
        editor::EditorFrame::Open(parent, layout, ui->link_, editor::EditorFrame::PreferredScale(parent), ui.get());
    auto* x11 = dynamic_cast<editor::X11Frame*>(ui->frame_.get());
    if (!x11) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(x11->NativeWindow());
    const editor::EditorPanel& panel = ui->frame_->Panel();
    ui->ResizeEditor(panel.Width(), panel.Height());
    return ui.release();
  }

  // The host's entries, on its user-interface thread.
  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) noexcept {
    link_.PortEvent(port, size, format, buffer);
  }
  void Idle() { frame_->Idle(); }

 private:
  Lv2Ui(ChannelLayout layout, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Resize* resize,
        const LV2UI_Touch* touch) noexcept
      : link_(layout, write, controller, touch), resize_(resize) {}

  // The editor asks for a size: the host's ui:resize makes room, or nothing does.
  bool ResizeEditor(int width, int height) override {
    return resize_ && resize_->ui_resize && resize_->ui_resize(resize_->handle, width, height) == 0;
  }

  PortLink link_;
  const LV2UI_Resize* const resize_;            // null if the host does not offer it
  std::unique_ptr<editor::EditorFrame> frame_;  // goes before the link it shows
};

// ---- The descriptors' entries ----

// Host's user-interface thread, as for every entry below.
template <ChannelLayout L>
LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) noexcept {
  try {
    return Lv2Ui::Create(L, write, controller, widget, features);
  } catch (...) {  // out of memory: no interface
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle handle) noexcept { delete static_cast<Lv2Ui*>(handle); }

void PortEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
               const void* buffer) noexcept {
  if (handle) static_cast<Lv2Ui*>(handle)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle handle) noexcept {
  try {
    if (handle) static_cast<Lv2Ui*>(handle)->Idle();
  } catch (...) {  // out of memory while drawing: the next idle tries again
  }
  return 0;
}

// The host asks the editor to take a size: it keeps one of its own.
int Resize(LV2UI_Feature_Handle, int, int) noexcept { return 0; }

constexpr LV2UI_Idle_Interface kIdleInterface{Idle};
constexpr LV2UI_Resize kResizeInterface{nullptr, Resize};

const void* ExtensionData(const char* uri) noexcept {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResizeInterface;
  return nullptr;
}

template <ChannelLayout L>
constexpr LV2UI_Descriptor DescriptorOf() {
  return {IdentityOf(L).uiUri, Instantiate<L>, Cleanup, PortEvent, ExtensionData};
}

// In the order of the layouts' numbers.
constexpr LV2UI_Descriptor kDescriptors[] = {DescriptorOf<ChannelLayout::Stereo>(),
                                             DescriptorOf<ChannelLayout::StereoSideChain>(),
                                             DescriptorOf<ChannelLayout::MonoSideChain>()};
static_assert(static_cast<int>(ChannelLayout::StereoSideChain) == 1 &&
              static_cast<int>(ChannelLayout::MonoSideChain) == 2);

}  // namespace
}  // namespace qvx::lv2

// Host's user-interface thread (any thread the host discovers on).
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) noexcept {
  return index < std::size(qvx::lv2::kDescriptors) ? &qvx::lv2::kDescriptors[index] : nullptr;
}
