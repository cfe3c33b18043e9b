// qvxhost editor on Windows: opens a plug-in's editor in a top-level window
// of our own, as a Windows host does (the window's HWND is the parent handed
// to effEditOpen), runs a little audio through the plug-in so that its meters
// move, and saves a screenshot of the editor. With --stay it keeps running in
// real time until the window is closed or Ctrl-C, and prints every parameter
// change the editor sends as one line:
//   automate INDEX NAME VALUE (DISPLAY)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/atomic_file.h"
#include "host/commands.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/processor.h"
#include "host/render_job.h"
#include "host/settings.h"
#include "host/signal.h"
#include "host/signal_source.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qvxhost {
namespace {

constexpr int kBlock = 512;
// Kept at namespace scope because the console control handler gets no context pointer. It is
// atomic because the system calls that handler on a thread of its own while the loop below reads
// the flag. It is set and never cleared.
std::atomic<bool> interrupted{false};

// Returning TRUE marks every console event, Ctrl-C among them, as handled. The default handler
// then does not end the process, and the loop gets to close the editor first.
BOOL WINAPI OnConsoleControl(DWORD) {
  interrupted = true;
  return TRUE;
}

// A top-level window with a client area of the editor's size, closed with
// the program. Closing it (WM_CLOSE) only raises a flag: the editor is closed
// before the window goes.
class HostWindow {
 public:
  // The frame is grown so that the client area, not the outer window, has the editor's size. This
  // object's address is passed as the creation parameter for Procedure to pick up.
  HostWindow(int width, int height, const std::string& title) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    // A second registration of the class fails with ERROR_CLASS_ALREADY_EXISTS; that failure is
    // accepted so the class already registered is reused.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("cannot register the host window's class");
    // No thick frame and no maximize box, so the user cannot resize the window and it keeps the
    // size the editor reported.
    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, width, height};
    // Grows the rectangle by the caption and borders of kStyle; the width and height passed on
    // below are those of the grown frame.
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    // The narrow class name here and kClassName name the same class. The last argument reaches
    // Procedure through WM_NCCREATE.
    window_ = CreateWindowExA(0, "QvxHostEditor", title.c_str(), kStyle, 40, 40, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, this);
    if (!window_) throw std::runtime_error("cannot create the host window");
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }
  // window_ is already null when the window was destroyed by other means (WM_NCDESTROY), so it is
  // never destroyed twice.
  ~HostWindow() {
    if (window_) DestroyWindow(window_);
  }
  // The window's user data points at this object, so a copy would leave two objects over one HWND.
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return window_; }
  bool CloseRequested() const { return closeRequested_; }

  // Dispatches every message waiting for this thread's windows, the editor's among them.
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

 private:
  static constexpr const wchar_t* kClassName = L"QvxHostEditor";
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE comes before the other creation messages, and storing the pointer here lets
    // later messages find the object. Messages before it see a null self and go straight to
    // DefWindowProcW.
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Answering WM_CLOSE without DefWindowProcW keeps the window alive, so the editor can be
    // closed while its parent still exists.
    if (self && message == WM_CLOSE) {
      self->closeRequested_ = true;
      return 0;
    }
    // WM_NCDESTROY is the last message a window gets. Clearing window_ ends the stay loop through
    // Handle() and makes the destructor skip DestroyWindow.
    if (self && message == WM_NCDESTROY) self->window_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  bool closeRequested_ = false;
};

// The window's client area as it is on the screen, as a PNG.
void SaveScreenshot(HWND window, int width, int height, const std::string& path) {
  // Commit is called only after every byte is written, so any exception on the way skips it.
  AtomicFile out(path);
  GdiFlush();
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes a top-down bitmap, so row 0 is the top row, which is the order the PNG
  // is written in.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel is four bytes (blue, green, red, unused) and rows need no padding, so pixel
  // i starts at byte 4 * i.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Each step runs only if the one before succeeded; any failure leaves copied false.
  const bool copied =
      bitmap && bits && SelectObject(memory, bitmap) && BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // Makes sure the BitBlt has finished writing the section's bits before they are read below.
  GdiFlush();
  std::vector<unsigned char> rgb;
  if (copied) {
    rgb.reserve(size_t(width) * height * 3);
    const auto* bgrx = static_cast<const unsigned char*>(bits);
    // Drops the fourth byte and swaps blue and red: the bytes 10, 20, 30, 0 become 30, 20, 10.
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      rgb.push_back(bgrx[4 * i + 2]);
      rgb.push_back(bgrx[4 * i + 1]);
      rgb.push_back(bgrx[4 * i]);
    }
  }
  // The GDI objects are released before a failed copy throws, so the error path keeps none of
  // them.
  DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
  ReleaseDC(window, source);
  if (!copied) throw std::runtime_error("cannot read the window's pixels");

  std::vector<unsigned char> png;
  // The callback appends each chunk it is handed to png; the source rows are width * 3 bytes of
  // RGB.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &png, width, height, 3, rgb.data(), width * 3);
  if (png.empty()) throw std::runtime_error("cannot encode the screenshot");
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop continues from where it stopped; a count of
  // zero or less is an error.
  while (written < png.size()) {
    const int n = ::write(out.Fd(), png.data() + written, static_cast<unsigned>(png.size() - written));
    if (n <= 0) throw std::runtime_error("cannot write " + path);
    written += static_cast<size_t>(n);
  }
  out.Commit();
}

// Prints the automation the plug-in has sent since the last call.
void ReportAutomation(PluginInstance& plugin, size_t& reported) {
  auto& automations = plugin.Host().automations;
  // reported persists between calls, so each automation is printed once. It starts at the count
  // taken when the editor opened, so earlier ones are never printed.
  for (; reported < automations.size(); ++reported) {
    const auto& a = automations[reported];
    std::string display = plugin.ParamDisplay(a.index);
    const std::string label = plugin.ParamLabel(a.index);
    // A display of "-6.0" with a label of "dB" prints as "-6.0 dB".
    if (!label.empty()) display += " " + label;
    std::printf("automate %d %s %.6g (%s)\n", a.index, plugin.ParamName(a.index).c_str(), a.value, display.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

// The steps run in a fixed order: prepare and set up the plug-in, make the window, open the editor
// on its HWND, run audio, take the screenshot, run the optional real-time loop, then close the
// editor before the plug-in is released.
int RunEditor(int argc, char** argv) {
  const Options options(argc, argv,
                        {{"screenshot", 'o'}, {"program"}, {"set", 0, true, true}, {"seconds"}, {"stay", 0, false}});
  if (options.Positional().size() != 1) throw UsageError("give one plug-in");
  const auto screenshot = options.Get("screenshot");
  const bool stay = options.Has("stay");
  if (!screenshot && !stay) throw UsageError("give --screenshot FILE, --stay, or both");
  // --seconds takes 0 to 3600 and defaults to 1; with 0 no audio runs before the settling rounds.
  const double seconds = options.Get("seconds") ? ParseReal(*options.Get("seconds"), "--seconds", 0, 3600) : 1.0;
  PluginSettings settings;
  if (auto program = options.Get("program")) settings.program = *program;
  for (const std::string& s : options.All("set")) settings.parameters.push_back(ParseSetting(s));

  const auto library = LoadPluginLibrary(options.Positional()[0]);
  auto plugin = std::make_unique<PluginInstance>(*library);
  if (!(plugin->Effect()->flags & vst2::effFlagsHasEditor)) throw std::runtime_error("the plug-in has no editor");
  PreparePlugin(*plugin, kDefaultRate, kBlock);
  ApplySettings(*plugin, settings);

  vst2::ERect* rect = nullptr;
  int width = 560, height = 330;
  if (plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect) && rect) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    throw std::runtime_error("the plug-in reports an editor of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  // The window has to exist before effEditOpen, since its HWND is the parent the editor attaches
  // to.
  HostWindow window(width, height, "qvxhost editor: " + plugin->EffectName());
  if (plugin->Dispatch(vst2::effEditOpen, 0, 0, window.Handle()) == 0)
    throw std::runtime_error("the plug-in could not open its editor");
  size_t reported = plugin->Host().automations.size();

  SignalSource source(*plugin, kDefaultRate, kBlock);
  {
    // Scoped so the processor is gone before effEditClose.
    BlockProcessor processor(*plugin, kBlock);
    // As fast as it goes, with an idle call per block, then let the editor settle.
    const auto total = static_cast<std::int64_t>(seconds * kDefaultRate);
    for (std::int64_t done = 0; done < total; done += kBlock) {
      source.Run(processor, static_cast<int>(std::min<std::int64_t>(kBlock, total - done)));
      HostWindow::Pump();
      plugin->Dispatch(vst2::effEditIdle);
    }
    // About 100 ms of pumping and idling lets the editor repaint after the audio before its pixels
    // are read.
    for (int i = 0; i < 5; ++i) {
      HostWindow::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plugin->Dispatch(vst2::effEditIdle);
    }
    HostWindow::Pump();
    if (screenshot) {
      SaveScreenshot(window.Handle(), width, height, *screenshot);
      std::printf("wrote %s (%d x %d, %s)\n", screenshot->c_str(), width, height,
                  DescribeSettings(*plugin, settings).c_str());
      std::fflush(stdout);
    }

    if (stay) {
      // Real time: one block of audio per block period, idle about 60 times a second.
      SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
      std::printf("the editor stays open; close its window or press Ctrl-C to end\n");
      std::fflush(stdout);
      const auto period = std::chrono::duration<double>(kBlock / kDefaultRate);
      auto next = std::chrono::steady_clock::now();
      auto nextIdle = next;
      while (!interrupted && !window.CloseRequested() && window.Handle()) {
        source.Run(processor, kBlock);
        HostWindow::Pump();
        const auto now = std::chrono::steady_clock::now();
        // Idle is throttled to about once every 16 ms, independent of the block pace.
        if (now >= nextIdle) {
          plugin->Dispatch(vst2::effEditIdle);
          nextIdle = now + std::chrono::milliseconds(16);
        }
        ReportAutomation(*plugin, reported);
        // next advances by whole periods from the start, not from now, so a slow iteration
        // shortens the next sleep and the average pace holds. Once the loop falls behind,
        // sleep_until returns at once until it catches up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
      }
      SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
      ReportAutomation(*plugin, reported);
    }
  }
  // The editor closes while its window still stands. The plug-in is released next, and the window
  // is destroyed only when the function returns, after it.
  plugin->Dispatch(vst2::effEditClose);
  plugin.reset();
  std::printf("editor closed\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace qvxhost
