// The Windows VST 3 module as a Windows host uses it: LoadLibrary, InitDll
// and GetPluginFactory; the classes and their ids in a COM GUID's byte order;
// a block of audio against the core; the state read back; the view in a
// window of ours, idled by its own timer, with a drag reaching the host's
// component handler; then ExitDll. On 32-bit Windows every call crosses the
// interface's calling convention. Runs under Wine.
//   vst3_module_test MODULE
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "host_window.h"
#include "core/parameters.h"
#include "core/processor.h"
#include "core/programs.h"
#include "editor/panel_layout.h"
#include "tests/vst3/vst3_fixture.h"

namespace {

using namespace qvx;
using namespace qvx::test;
using editor::kPanelHeight;
using editor::kPanelWidth;
using qvxwintest::At;
using qvxwintest::HostWindow;

constexpr int kFrames = 512;

// A Linux id's bytes as Windows lays them out: the first word and the two
// halves of the second, each little-endian.
std::string GuidBytes(const char* linux) {
  std::string b(linux, 16);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::swap(b[4], b[5]);
  std::swap(b[6], b[7]);
  return b;
}

// One block through the class and through the core, with a change of
// Threshold at frame 100 and the side chain keyed.
template <ChannelLayout L>
void CompareBlock(const std::string& cid, const std::string& name) {
  constexpr LayoutTraits t = TraitsOf(L);
  constexpr int main = t.stereo ? 2 : 1;
  Instance plugin(cid.c_str());
  CHECK(plugin.Ok(), name);
  if (!plugin.Ok()) return;
  ProcessSetup setup{kRealtime, kSample32, kFrames, 48000};
  CHECK(plugin.processor()->setupProcessing(setup) == kResultOk, name);
  if (t.hasSideChain) CHECK(plugin.component()->activateBus(kAudio, kInput, 1, 1) == kResultOk, name);
  CHECK(plugin.component()->setActive(true) == kResultOk, name);
  plugin.processor()->setProcessing(true);

  std::vector<std::vector<float>> in(t.numInputs, std::vector<float>(kFrames)),
      out(t.numOutputs, std::vector<float>(kFrames)), want(t.numOutputs, std::vector<float>(kFrames));
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < t.numInputs; ++c)
      in[c][f] = c < main ? 0.7f * std::sin(0.05f * float(f) + float(c)) : 0.9f * std::sin(0.01f * float(f));
  Buses buses(in, out, main);
  Changes changes({Queue(param::Threshold, {{100, 0.2}}), Queue(param::SideChain, {{0, 1.0}})});
  ProcessData data{kRealtime,    kSample32, kFrames, t.hasSideChain ? 2 : 1, 1,      buses.inputs,
                   &buses.output, &changes,  nullptr, nullptr,                nullptr, nullptr};
  CHECK(plugin.processor()->process(data) == kResultOk, name);

  Processor<L> reference;
  reference.SetSampleRate(48000.0f);
  reference.Resume();
  reference.SetParameter(param::SideChain, 1.0f);
  const float* pin[4] = {};
  float* pout[2] = {};
  for (int c = 0; c < t.numInputs; ++c) pin[c] = in[c].data();
  for (int c = 0; c < t.numOutputs; ++c) pout[c] = want[c].data();
  reference.Process(pin, pout, 100);
  reference.SetParameter(param::Threshold, 0.2f);
  for (int c = 0; c < t.numInputs; ++c) pin[c] = in[c].data() + 100;
  for (int c = 0; c < t.numOutputs; ++c) pout[c] = want[c].data() + 100;
  reference.Process(pin, pout, kFrames - 100);
  double worst = 0;
  for (int c = 0; c < t.numOutputs; ++c)
    for (int f = 0; f < kFrames; ++f) worst = std::max(worst, double(std::fabs(out[c][f] - want[c][f])));
  CHECK(worst <= 1e-6, name + ": differs from the core by " + std::to_string(worst));

  // The state read back into a fresh instance gives the same values.
  MemoryStream saved;
  CHECK(plugin.component()->getState(&saved) == kResultOk, name);
  Instance copy(cid.c_str());
  MemoryStream load(saved.Bytes());
  CHECK(copy.Ok() && copy.component()->setState(&load) == kResultOk, name + ": state");
  if (copy.Ok())
    for (int i = 0; i < kNumParams; ++i)
      CHECK(copy.controller()->getParamNormalized(i) == plugin.controller()->getParamNormalized(i),
            name + ": state of " + kParams[i].name);
  plugin.processor()->setProcessing(false);
  plugin.component()->setActive(false);
}

// The view in a window of ours: HWND only; a borderless child of the panel's
// size; its own timer idles it; a drag of Threshold 10 pixels down reaches
// the host as a gesture; removed takes the window.
void TestView(const std::string& cid, ChannelLayout layout, const std::string& name) {
  Instance plugin(cid.c_str());
  if (!plugin.Ok()) return;
  Handler handler;
  plugin.controller()->setComponentHandler(&handler);
  IPlugView* view = plugin.controller()->createView("editor");
  CHECK(view != nullptr, name + ": no view");
  if (!view) return;
  CHECK(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultTrue, name);
  CHECK(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultFalse, name);
  HWND parent = HostWindow();
  CHECK(view->attached(parent, kPlatformTypeX11EmbedWindowID) == kResultFalse, name + ": a window of another system");
  CHECK(view->attached(parent, kPlatformTypeHWND) == kResultOk, name + ": attached");
  HWND editor = GetWindow(parent, GW_CHILD);
  CHECK(editor != nullptr, name + ": no child window");
  if (editor) {
    RECT client{};
    GetClientRect(editor, &client);
    CHECK_EQ(client.right - client.left, kPanelWidth, name);
    CHECK_EQ(client.bottom - client.top, kPanelHeight, name);
    CHECK(!(GetWindowLongW(editor, GWL_STYLE) & (WS_BORDER | WS_CAPTION)), name);

    // The window's timer fires within a few of its periods, and the knobs
    // take the plug-in's values: without it the drag below would start from
    // nothing.
    bool ticked = false;
    for (int i = 0; i < 40 && !ticked; ++i) {
      Sleep(10);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_TIMER && message.hwnd == editor) ticked = true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    CHECK(ticked, name + ": the editor's window has no timer");

    const editor::Point knob = editor::PanelLayoutOf(layout).controls[param::Threshold].pos;
    const int x = knob.left + editor::kKnobSize / 2, y = knob.top + editor::kKnobSize / 2;
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, y + 10));
    SendMessageW(editor, WM_LBUTTONUP, 0, At(x, y + 10));
    CHECK(std::fabs(plugin.controller()->getParamNormalized(param::Threshold) - 0.95) < 1e-6, name + ": drag");
    CHECK_EQ(handler.log, std::string("[4v4]4"), name);
  }
  CHECK(view->removed() == kResultOk, name);
  CHECK(!editor || !IsWindow(editor), name + ": window left after removed");
  CHECK(view->release() == 0, name + ": the view outlives the host's reference");
  plugin.controller()->setComponentHandler(nullptr);
  DestroyWindow(parent);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vst3_module_test MODULE\n");
    return 2;
  }
  ModulePath() = argv[1];
  IPluginFactory* factory = Factory();
  CHECK(factory != nullptr, "InitDll and GetPluginFactory");
  if (!factory) return qvxwintest::Finish("vst3_module_test");
  CHECK_EQ(factory->countClasses(), 3, "classes");
  for (int i = 0; i < 3 && i < factory->countClasses(); ++i) {
    const ClassCase& c = kClasses[i];
    PClassInfo info{};
    CHECK(factory->getClassInfo(i, &info) == kResultOk, c.name);
    CHECK_EQ(std::string(info.name), std::string(c.name), "class name");
    CHECK(std::string(info.cid, 16) == GuidBytes(c.cid), std::string(c.name) + ": class id not in GUID order");
  }
  const std::string ids[3] = {GuidBytes(kClasses[0].cid), GuidBytes(kClasses[1].cid), GuidBytes(kClasses[2].cid)};
  CompareBlock<ChannelLayout::Stereo>(ids[0], kClasses[0].name);
  CompareBlock<ChannelLayout::StereoSideChain>(ids[1], kClasses[1].name);
  CompareBlock<ChannelLayout::MonoSideChain>(ids[2], kClasses[2].name);
  for (int i = 0; i < 3; ++i) TestView(ids[i], kClasses[i].layout, kClasses[i].name);

  auto exit = reinterpret_cast<bool(QVX_VST3_API*)()>(ModuleSymbol(Loaded().library, "ExitDll"));
  CHECK(exit && exit(), "ExitDll");
  return qvxwintest::Finish("vst3_module_test");
}
