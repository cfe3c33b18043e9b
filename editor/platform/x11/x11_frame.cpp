/*
 * Embeds the editor panel as a child of the host's X window on a display connection the frame
 * opens itself, turns X button, key, motion and expose events into the panel's widget events, and
 * copies redrawn rectangles of the panel's surface to the window through a client-side XImage.
 * Create opens the connection, checks the parent and its TrueColor visual, and makes the window,
 * GC, cursor and image inside an ErrorTrap; it then hands them to Native, which frees them and
 * closes the connection when the frame goes. The host polls EventFd, calls ProcessEvents to
 * dispatch what arrived and Present to push dirty areas, and Resize rebuilds the image at a new
 * scale. Each of these wraps its requests in an ErrorTrap, so X errors are collected instead of
 * ending the process.
 */
#include "editor/platform/x11/x11_frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qvx::editor {
namespace {

// The longest time between the presses of a double click.
constexpr unsigned long kDoubleClickMs = 400;

// Collects the X errors of our own requests instead of letting Xlib's default
// handler end the host's process: the host may destroy its window, and with
// it ours, before it closes the editor. The handler is the process's, so it
// is installed only around our calls, and every error those calls cause is
// fetched (XSync) before the previous handler comes back.
class ErrorTrap {
 public:
  // The flag is reset on each construction, so Failed reports only errors since this trap was
  // made; the previous handler is kept for the destructor to restore.
  explicit ErrorTrap(Display* display) : display_(display), previous_(XSetErrorHandler(&Handler)) { failed_ = false; }
  ~ErrorTrap() {
    // A round trip only when a request may still be unanswered: an idle call
    // that sent nothing costs none.
    if (XNextRequest(display_) - 1 > XLastKnownRequestProcessed(display_)) XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Always waits for the server to answer every request sent so far, so their errors have reached
  // Handler before the flag is read; once an error arrived the flag stays set.
  bool Failed() {
    XSync(display_, False);
    return failed_;
  }

 private:
  // Records that an error came and drops its details; Xlib ignores the return value.
  static int Handler(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  // Static because an Xlib error handler is a plain function with no user data; thread_local so
  // traps on different threads keep separate flags.
  static inline thread_local bool failed_ = false;
  Display* display_;
  XErrorHandler previous_;
};

// Shift and width of one colour channel in a TrueColor pixel.
struct Channel {
  int shift = 0, bits = 8;
  // Example: a 16-bit red mask 0xF800 gives shift 11 and bits 5; a zero mask keeps shift 0 and 8
  // bits.
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  // Scales an 8-bit channel value to the channel's width, then moves it into place: with 5 bits
  // and shift 11, 255 becomes 255 >> 3 = 31, then 31 << 11 = 0xF800; with 10 bits, 255 becomes
  // 1020.
  unsigned long Place(int value) const {
    const unsigned long v =
        bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : static_cast<unsigned long>(value) >> (8 - bits);
    return v << shift;
  }
};

// The panel has the sizes of its scales and no other: a host whose toolkit
// fits an embedded window to its own (GTK's socket does) keeps it at the
// panel's size and places it, instead of stretching it over a black area.
void FixSize(Display* d, Window window, int width, int height) {
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(d, window, &hints);
}

}  // namespace

// Takes the first line that starts with Xft.dpi: and holds a number above 0 and below 10000; 96
// dpi is 100 %, so 144 dpi passes 150 to NearestEditorScale. Failing that, GDK_SCALE must be a
// whole number 1..99 with nothing after it, so 2 passes 200; anything else, null included, gives
// 100.
int X11DisplayScale(const char* resources, const char* gdkScale) {
  for (const char* line = resources; line && *line;) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end ? end : line + std::strlen(line));
    constexpr const char kDpi[] = "Xft.dpi:";
    if (text.rfind(kDpi, 0) == 0) {
      char* rest = nullptr;
      // strtod skips the tab after the colon; rest left at the start means no number was read and
      // the line is passed over.
      const double dpi = std::strtod(text.c_str() + sizeof(kDpi) - 1, &rest);
      if (rest != text.c_str() + sizeof(kDpi) - 1 && dpi > 0 && dpi < 10000)
        return NearestEditorScale(dpi / 96.0 * 100.0);
    }
    // A last line without a newline ends the loop by setting line to null.
    line = end ? end + 1 : nullptr;
  }
  if (gdkScale && *gdkScale) {
    char* rest = nullptr;
    const long factor = std::strtol(gdkScale, &rest, 10);
    if (*rest == '\0' && factor > 0 && factor < 100) return NearestEditorScale(100.0 * double(factor));
  }
  return 100;
}

// Opens a connection of its own only to read the server's resource string, and closes it again;
// without a display only GDK_SCALE counts.
int EditorFrame::DisplayScale(void*) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return X11DisplayScale(nullptr, std::getenv("GDK_SCALE"));
  const int scale = X11DisplayScale(XResourceManagerString(display), std::getenv("GDK_SCALE"));
  XCloseDisplay(display);
  return scale;
}

// Holds every X resource of the frame; the destructor frees only the ones that were made, and only
// if the connection opened.
struct X11Frame::Native {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  std::vector<std::uint32_t> pixels;  // the image's data, in the client's byte order
  Cursor hand = 0;
  Channel red{0}, green{0}, blue{0};
  bool direct32 = false;  // 32 bits per pixel: write whole pixels
  Visual* visual = nullptr;
  int depth = 0;

  // The image the panel is copied into, as large as the panel.
  bool MakeImage(int width, int height) {
    // Called again on each resize: the old image goes first, because assign below may move the
    // buffer it points into.
    if (image) {
      image->data = nullptr;  // the pixels belong to the vector
      XDestroyImage(image);
      image = nullptr;
    }
    pixels.assign(size_t(width) * height, 0);
    // Rows are width * 4 bytes, the vector's own row size, and the image takes the window's visual
    // and depth.
    image = XCreateImage(display, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) return false;
    // The buffer is written as the client's own uint32_t values, so the image must declare the
    // client's byte order; XPutImage converts for the server when they differ.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    // With 32-bit pixels Put stores them straight into the vector; other formats go through
    // XPutPixel.
    direct32 = image->bits_per_pixel == 32;
    return true;
  }

  ~Native() {
    // A Native whose connection never opened holds nothing else.
    if (!display) return;
    {
      // Scoped to end before XCloseDisplay, so the trap's closing sync still runs on an open
      // connection.
      ErrorTrap trap(display);
      if (image) {
        image->data = nullptr;  // the pixels belong to the vector
        XDestroyImage(image);
      }
      if (hand) XFreeCursor(display, hand);
      if (gc) XFreeGC(display, gc);
      if (window) XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
  }
};

std::unique_ptr<X11Frame> X11Frame::Create(std::uintptr_t parentId, ChannelLayout layout, EditorLink& link, int scale,
                                           EditorHost* host, HelpLinks* links) {
  // The connection is put into Native at once, so every early return below closes it through
  // Native's destructor.
  auto native = std::make_unique<Native>();
  native->display = XOpenDisplay(nullptr);
  if (!native->display || parentId == 0) return nullptr;
  auto panel = std::make_unique<EditorPanel>(layout, link, links, scale);
  Display* d = native->display;
  const ::Window parent = static_cast<::Window>(parentId);
  {
    ErrorTrap trap(d);
    XWindowAttributes parentAttributes{};
    // Failed syncs, so a parent id that names no window shows up here as an error.
    if (!XGetWindowAttributes(d, parent, &parentAttributes) || trap.Failed()) return nullptr;
    // The window goes on the parent's screen, with that screen's default visual and depth.
    const int screen = XScreenNumberOfScreen(parentAttributes.screen);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    // Only TrueColor is drawn: Put builds pixels from the visual's channel masks and has no
    // colormap path.
    if (visual->c_class != TrueColor) return nullptr;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(d, screen);
    // ProcessEvents handles only these kinds.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    native->window =
        XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(panel->Width()), static_cast<unsigned>(panel->Height()), 0,
                      depth, InputOutput, visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XStoreName(d, native->window, "Tolvane Audio");
    FixSize(d, native->window, panel->Width(), panel->Height());
    native->gc = XCreateGC(d, native->window, 0, nullptr);
    native->hand = XCreateFontCursor(d, XC_hand2);
    native->visual = visual;
    native->depth = depth;
    // The image is as large as the panel and shares the window's visual and depth.
    if (!native->MakeImage(panel->Width(), panel->Height())) return nullptr;
    native->red = Channel(visual->red_mask);
    native->green = Channel(visual->green_mask);
    native->blue = Channel(visual->blue_mask);

    XMapWindow(d, native->window);
    // Any error from the requests above, the map included, makes Create fail and Native free what
    // was made.
    if (trap.Failed()) return nullptr;
  }
  return std::unique_ptr<X11Frame>(new X11Frame(std::move(native), std::move(panel), host));
}

X11Frame::X11Frame(std::unique_ptr<Native> native, std::unique_ptr<EditorPanel> panel, EditorHost* host)
    : EditorFrame(host), native_(std::move(native)), panel_(std::move(panel)), window_(native_->window) {}

// The scale is set first so Width and Height already give the new size; the new image starts
// black, and InvalidateAll makes the next Present fill and send all of it.
void X11Frame::Resize(int scale) {
  panel_->SetScale(scale);
  Native& n = *native_;
  ErrorTrap trap(n.display);
  XResizeWindow(n.display, n.window, static_cast<unsigned>(panel_->Width()), static_cast<unsigned>(panel_->Height()));
  FixSize(n.display, n.window, panel_->Width(), panel_->Height());
  n.MakeImage(panel_->Width(), panel_->Height());
  panel_->InvalidateAll();
}

X11Frame::~X11Frame() = default;  // Native closes the window and the connection

// The connection's socket, for the host to poll; ProcessEvents reads what arrives on it.
int X11Frame::EventFd() const { return ConnectionNumber(native_->display); }

void X11Frame::ProcessEvents() {
  Display* d = native_->display;
  ErrorTrap trap(d);
  widgets::Container& container = panel_->Container();
  // XPending also flushes output and reads what has reached the socket, so the loop empties queue
  // and socket without blocking.
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    // Events for any other window on this connection are dropped.
    if (event.xany.window != native_->window) continue;
    switch (event.type) {
      case Expose:
        // Count 0 marks the last of a series of exposures, so a whole series costs one full
        // redraw.
        if (event.xexpose.count == 0) panel_->InvalidateAll();
        break;
      case ButtonPress:
      case ButtonRelease: {
        const unsigned b = event.xbutton.button;
        // Buttons 4 and up are wheel steps and extra buttons; press and release alike are dropped.
        if (b < Button1 || b > Button3) break;  // wheel and extra buttons
        widgets::MouseEvent e;
        e.x = event.xbutton.x;
        e.y = event.xbutton.y;
        e.button = b == Button1 ? widgets::MouseButton::Left
                                : (b == Button2 ? widgets::MouseButton::Middle : widgets::MouseButton::Right);
        e.shift = (event.xbutton.state & ShiftMask) != 0;
        e.ctrl = (event.xbutton.state & ControlMask) != 0;
        if (event.type == ButtonPress) {
          // A second press of the same button soon after, near the first.
          const bool twice = b == lastButton_ && event.xbutton.time - lastPressTime_ <= kDoubleClickMs &&
                             std::abs(e.x - lastPressX_) <= 4 && std::abs(e.y - lastPressY_) <= 4;
          e.clicks = twice ? 2 : 1;
          // After a double click lastButton_ becomes 0, which no button number matches, so a third
          // quick press is a new single click: presses at 1000, 1300 and 1500 ms on one spot give
          // 1, 2 and 1 clicks. Time is unsigned, so a time that goes back gives a huge difference
          // and no double click.
          lastButton_ = twice ? 0 : b;
          lastPressTime_ = event.xbutton.time;
          lastPressX_ = e.x;
          lastPressY_ = e.y;
          container.MouseDown(e);
        } else {
          container.MouseUp(e);
        }
        break;
      }
      case KeyPress: {
        char text[8] = {};
        KeySym symbol = 0;
        // One byte is held back so the text stays terminated; length is the number of bytes
        // written.
        const int length = XLookupString(&event.xkey, text, sizeof(text) - 1, &symbol, nullptr);
        widgets::KeyEvent key;
        using S = widgets::KeyEvent::Special;
        switch (symbol) {
          case XK_Return:
          case XK_KP_Enter: key.special = S::Enter; break;
          case XK_Escape: key.special = S::Escape; break;
          case XK_BackSpace: key.special = S::Backspace; break;
          case XK_Delete:
          case XK_KP_Delete: key.special = S::Delete; break;
          case XK_Left:
          case XK_KP_Left: key.special = S::Left; break;
          case XK_Right:
          case XK_KP_Right: key.special = S::Right; break;
          case XK_Home:
          case XK_KP_Home: key.special = S::Home; break;
          case XK_End:
          case XK_KP_End: key.special = S::End; break;
          default:
            // A key neither mapped above nor giving exactly one byte of text (modifiers, function
            // keys, multi-byte input) makes this continue the event loop, so KeyDown is not
            // called.
            if (length != 1) continue;
            key.character = text[0];
            break;
        }
        panel_->KeyDown(key);
        break;
      }
      case MotionNotify: {
        // Only the latest position of a run of movements matters.
        XEvent next;
        // Only motion events of this window that come next are merged; the first other event stops
        // the merge, so presses and moves keep their order.
        while (XPending(d) > 0) {
          XPeekEvent(d, &next);
          if (next.type != MotionNotify || next.xany.window != native_->window) break;
          // Overwrites event, so the code below uses the latest position.
          XNextEvent(d, &event);
        }
        widgets::MouseEvent e;
        e.x = event.xmotion.x;
        e.y = event.xmotion.y;
        e.shift = (event.xmotion.state & ShiftMask) != 0;
        e.ctrl = (event.xmotion.state & ControlMask) != 0;
        container.MouseMove(e);
        // The cursor follows the widget under the pointer after each move.
        SetHandCursor(container.CursorAt(e.x, e.y) == widgets::Cursor::Hand);
        break;
      }
      default: break;
    }
  }
}

void X11Frame::FollowTyping() {
  // Acts only when typing starts or stops, so repeated calls send nothing.
  if (panel_->Typing() == focused_) return;
  Display* d = native_->display;
  ErrorTrap trap(d);
  if (panel_->Typing()) {
    ::Window previous = 0;
    int revert = 0;
    // The focus owner is saved before it is taken, to get it back when typing ends.
    XGetInputFocus(d, &previous, &revert);
    previousFocus_ = previous;
    // RevertToParent hands the focus to the host's window if ours stops being viewable.
    XSetInputFocus(d, native_->window, RevertToParent, CurrentTime);
    focused_ = true;
  } else {
    // Back to the window that had it, unless that was none, the root or ours.
    if (previousFocus_ > PointerRoot && previousFocus_ != native_->window)
      XSetInputFocus(d, static_cast<::Window>(previousFocus_), RevertToParent, CurrentTime);
    focused_ = false;
  }
}

void X11Frame::Present() {
  // Redraw returns the areas changed since the last call; with none, no X request is made.
  const std::vector<widgets::Rect> areas = panel_->Container().Redraw();
  if (areas.empty()) return;
  ErrorTrap trap(native_->display);
  for (const widgets::Rect& r : areas) Put(r.left, r.top, r.width, r.height);
  // XFlush sends the image requests without waiting for any reply.
  XFlush(native_->display);
}

// Converts each panel pixel of the rectangle to the visual's format, then sends just that
// rectangle at the same place in image and window. Rows in the vector are surface.Width() pixels
// apart, which holds only while the image is as wide as the surface.
void X11Frame::Put(int left, int top, int width, int height) {
  Native& n = *native_;
  const widgets::Bitmap& surface = panel_->Container().Surface();
  for (int y = top; y < top + height; ++y) {
    const widgets::Pixel* src = surface.Row(y);
    for (int x = left; x < left + width; ++x) {
      const widgets::Pixel p = src[x];
      const unsigned long value =
          n.red.Place(widgets::Red(p)) | n.green.Place(widgets::Green(p)) | n.blue.Place(widgets::Blue(p));
      if (n.direct32)
        n.pixels[size_t(y) * surface.Width() + x] = static_cast<std::uint32_t>(value);
      else
        XPutPixel(n.image, x, y, value);
    }
  }
  XPutImage(n.display, n.window, n.gc, n.image, left, top, left, top, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
}

void X11Frame::SetHandCursor(bool hand) {
  // Motion calls this on every move; the check sends a request only when the cursor has to change.
  if (hand == handShown_) return;
  handShown_ = hand;
  if (hand)
    XDefineCursor(native_->display, native_->window, native_->hand);
  else
    XUndefineCursor(native_->display, native_->window);
}

}  // namespace qvx::editor
