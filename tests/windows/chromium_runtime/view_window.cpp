/*
 * Runs the child windows that show a page's frames and turn their mouse, keyboard and focus
 * messages into JSON for the runtime link. One detached thread owns the windows; create and the
 * destructor reach it with blocking sends to a message-only window, so both finish before the
 * caller goes on. Frames come the other way: deliver_frame finds the window by view id under a
 * mutex and posts the image bytes, and the window's thread decodes, stores, repaints and
 * acknowledges. The link is kept as a raw pointer, so it must outlive each ViewWindow made with
 * it.
 */
#include "view_window.hpp"

#include <wincodec.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/base64.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/wide_text.hpp"

namespace orlith::win32::testing::chromium {
namespace {

constexpr wchar_t kViewClass[] = L"OrlithTestRuntimeView";
constexpr wchar_t kThreadClass[] = L"OrlithTestRuntimeInput";
// Private messages from the WM_APP range, which the system leaves to applications. The first two
// go to the thread's message window, kFrame to a view window.
constexpr UINT kCreateView = WM_APP + 0x3B1;
constexpr UINT kDestroyView = WM_APP + 0x3B2;
constexpr UINT kFrame = WM_APP + 0x3B3;

// What one view window keeps; made and freed on the window's thread.
struct WindowData {
  RuntimeLink* link = nullptr;
  std::int64_t view = 0;
  ViewWindow::AcceleratorHook accelerator;
  // Atomic because place writes it from the caller's thread while the window's thread reads it for
  // mouse positions.
  std::atomic<double> scale{1.0};
  std::vector<std::uint8_t> pixels;  // top-down BGRA
  // Width and height stay 0 until a frame is decoded, which makes paint fill the whole area white.
  UINT width = 0;
  UINT height = 0;
  // Set when the accelerator hook took a key press, so that on_char drops the character belonging
  // to it.
  bool swallow_char = false;
  // First half of a surrogate pair, held until the second WM_CHAR brings the rest; 0 when none is
  // waiting.
  wchar_t high_surrogate = 0;
  // Mask of the buttons held down: 1 left, 2 right, 4 middle.
  int buttons = 0;
};

// Lives on the stack of ViewWindow::create, which is safe to point at only because SendMessageW
// blocks until the window's thread has copied what it needs.
struct CreateRequest {
  RuntimeLink* link;
  std::int64_t view;
  HWND parent;
  RECT bounds;
  double scale;
  ViewWindow::AcceleratorHook accelerator;
};

// Guards g_windows, which the window's thread changes and the link's reader thread searches.
std::mutex g_windows_mutex;
std::map<std::int64_t, HWND> g_windows;

// The cast to short keeps the sign: while the mouse is captured, a drag past the left edge can
// give 0xFFFB, which must read as -5 and not 65531.
int x_of(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int y_of(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

// Null until make_view_window has stored the data and again from WM_NCDESTROY on; callers must
// check.
WindowData* data_of(HWND window) { return reinterpret_cast<WindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// DevTools' modifier bits.
int modifiers() {
  // GetKeyState gives the keys as they were when the current message was queued, so the bits match
  // the event even if handling is late. Ctrl+Shift gives 2 + 8 = 10.
  int bits = 0;
  if (GetKeyState(VK_MENU) < 0) bits |= 1;
  if (GetKeyState(VK_CONTROL) < 0) bits |= 2;
  if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) bits |= 4;
  if (GetKeyState(VK_SHIFT) < 0) bits |= 8;
  return bits;
}

void send_mouse(HWND window, WindowData& data, const char* type, int x, int y, const char* button, int clicks,
                int delta_y = 0) {
  (void)window;
  // Window messages carry physical pixels and the page gets them divided by the scale: x = 300 at
  // scale 1.5 is sent as 200.
  data.link->send(Json{{"op", "mouse"},       {"view", data.view},       {"type", type},
                       {"x", x / data.scale.load()}, {"y", y / data.scale.load()},     {"button", button},
                       {"buttons", data.buttons}, {"click_count", clicks}, {"modifiers", modifiers()},
                       {"delta_x", 0},        {"delta_y", delta_y}});
}

// Double-click messages arrive in place of the second press, so they fall through to the press
// case with a click count of 2.
void on_button(HWND window, WindowData& data, UINT message, LPARAM lparam) {
  const char* button = "left";
  int mask = 1;
  bool down = false;
  int clicks = 1;
  switch (message) {
    case WM_LBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_LBUTTONDOWN: down = true; break;
    case WM_LBUTTONUP: break;
    case WM_RBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_RBUTTONDOWN: down = true; [[fallthrough]];
    case WM_RBUTTONUP: button = "right"; mask = 2; break;
    case WM_MBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_MBUTTONDOWN: down = true; [[fallthrough]];
    case WM_MBUTTONUP: button = "middle"; mask = 4; break;
    default: return;
  }
  if (down) {
    // A click is how focus enters the page.
    SetFocus(window);
    // Capture keeps moves and the release coming when the pointer leaves the window during a drag.
    SetCapture(window);
    data.buttons |= mask;
  } else {
    data.buttons &= ~mask;
    // Capture ends with the last button: with left and right held (3), releasing left leaves 2 and
    // the drag goes on.
    if (!data.buttons) ReleaseCapture();
  }
  send_mouse(window, data, down ? "mousePressed" : "mouseReleased", x_of(lparam), y_of(lparam),
             button, clicks);
}

// Limits the wait on the accelerator hook to keys that could be shortcuts; plain typing goes
// straight to the page.
bool may_be_shortcut(UINT virtual_key, bool system_key) {
  return system_key || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 ||
         (virtual_key >= VK_F1 && virtual_key <= VK_F24);
}

void on_key(HWND window, WindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  const UINT virtual_key = static_cast<UINT>(wparam);
  if (may_be_shortcut(virtual_key, system) && data.accelerator) {
    const COREWEBVIEW2_KEY_EVENT_KIND kind =
        system ? (down ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP)
               : (down ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP);
    if (data.accelerator(kind, virtual_key, lparam)) {
      // TranslateMessage ran before this key press was dispatched, so its character is already
      // queued and can only be dropped on arrival.
      if (down) data.swallow_char = true;
      return;
    }
  }
  data.link->send(Json{{"op", "key"},
                       {"view", data.view},
                       {"type", down ? "rawKeyDown" : "keyUp"},
                       {"virtual_key", virtual_key},
                       {"key_data", static_cast<std::int64_t>(lparam)},
                       {"text", ""},
                       {"modifiers", modifiers()}});
  // Alt+F4 the page leaves alone closes the window, as the system does for the runtime's.
  if (message == WM_SYSKEYDOWN && virtual_key == VK_F4)
    PostMessageW(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Sends typed text to the page, one whole character at a time. A character outside the basic plane
// comes as two messages: U+1F600 is 0xD83D, which is stored, then 0xDE00, which completes it.
void on_char(WindowData& data, WPARAM wparam, LPARAM lparam) {
  if (std::exchange(data.swallow_char, false)) return;
  const auto unit = static_cast<wchar_t>(wparam);
  std::wstring text;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    data.high_surrogate = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    // A second half with no first half before it cannot be turned into valid UTF-8, so it is
    // dropped.
    if (!data.high_surrogate) return;
    text = {std::exchange(data.high_surrogate, 0), unit};
  } else if (unit >= 0x20 || unit == L'\r') {
    text = {unit};
  } else {
    return;  // control characters come with their key press
  }
  data.link->send(Json{{"op", "key"},
                       {"view", data.view},
                       {"type", "char"},
                       {"virtual_key", 0},
                       {"key_data", static_cast<std::int64_t>(lparam)},
                       {"text", to_utf8(text)},
                       {"modifiers", modifiers()}});
}

// The PNG or JPEG of a frame as top-down BGRA, through the system's imaging codecs.
bool decode_frame(const std::string& image, std::vector<std::uint8_t>& pixels, UINT& width, UINT& height) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.put()))))
    return false;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put()))) return false;
  // The stream reads the caller's bytes without copying them, so image must stay alive while the
  // decoder works; every COM object here is released before the function returns.
  if (FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                          static_cast<DWORD>(image.size()))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return false;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put()))) return false;
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  if (FAILED(converter->GetSize(&width, &height))) return false;
  // Four bytes per pixel with no row padding, so an 800 by 600 frame takes 1,920,000 bytes.
  // Starting from size_t keeps the product from wrapping at 32 bits on 64-bit builds.
  pixels.resize(std::size_t{width} * height * 4);
  return SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
}

void paint(HWND window, WindowData& data) {
  PAINTSTRUCT paint{};
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(window, &paint);
  RECT area{};
  GetClientRect(window, &area);
  if (!data.pixels.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(data.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(data.height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, data.width, data.height, 0, 0, 0, data.height, data.pixels.data(), &info,
                      DIB_RGB_COLORS);
  }
  // What the frame does not cover (the page has not drawn at this size yet) is white.
  const RECT right{static_cast<LONG>(data.width), 0, area.right, area.bottom};
  const RECT below{0, static_cast<LONG>(data.height), area.right, area.bottom};
  for (const RECT& part : {right, below})
    if (part.right > part.left && part.bottom > part.top) FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EndPaint(window, &paint);
}

LRESULT CALLBACK view_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowData* data = data_of(window);
  if (!data) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT: paint(window, *data); return 0;
    // Claims the background is erased, since paint covers the whole client area itself and an
    // erase before it would flicker.
    case WM_ERASEBKGND: return 1;
    case kFrame: {
      // Takes ownership of the string that deliver_frame released into the message.
      std::unique_ptr<std::string> image(reinterpret_cast<std::string*>(lparam));
      if (decode_frame(*image, data->pixels, data->width, data->height)) InvalidateRect(window, nullptr, FALSE);
      // Sent even when decoding failed; otherwise one bad image would stop the frames that follow.
      data->link->send(Json{{"op", "frame_ack"}, {"view", data->view}});
      return 0;
    }
    case WM_MOUSEMOVE:
      // A move names one button even if several are held, left before right before middle: a mask
      // of 6 gives "right".
      send_mouse(window, *data, "mouseMoved", x_of(lparam), y_of(lparam),
                 data->buttons & 1 ? "left" : data->buttons & 2 ? "right" : data->buttons & 4 ? "middle" : "none", 0);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
      on_button(window, *data, message, lparam);
      return 0;
    case WM_MOUSEWHEEL: {
      // Unlike the other mouse messages, the wheel's position is in screen coordinates.
      POINT point{x_of(lparam), y_of(lparam)};
      ScreenToClient(window, &point);
      // A turn away from the user scrolls up; the page's wheel events count down as positive.
      send_mouse(window, *data, "mouseWheel", point.x, point.y, "none", 0, -GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    }
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
      on_key(window, *data, message, wparam, lparam);
      return 0;
    case WM_CHAR: on_char(*data, wparam, lparam); return 0;
    // Kept from DefWindowProcW, which would look for a menu mnemonic and beep when it finds none.
    case WM_SYSCHAR: return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS:
      data->link->send(Json{{"op", "focus"}, {"view", data->view}, {"focused", message == WM_SETFOCUS}});
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCDESTROY: {
      // Cleared before the delete so that any later message falls to DefWindowProcW instead of
      // reading freed data.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      std::lock_guard lock(g_windows_mutex);
      // Leaves the map before the data is freed, so deliver_frame can no longer find this view.
      g_windows.erase(data->view);
      delete data;
      return 0;
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Must run on the input thread, because a window belongs to the thread that creates it.
HWND make_view_window(const CreateRequest& request) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  auto* data = new WindowData{};
  data->link = request.link;
  data->view = request.view;
  data->accelerator = request.accelerator;
  data->scale = request.scale;
  const RECT& area = request.bounds;
  HWND window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, request.parent, nullptr, instance,
                                nullptr);
  if (!window) {
    delete data;
    return nullptr;
  }
  // Messages sent during CreateWindowExW found no data and took the default handling. The window
  // enters the map only after this, so a frame never reaches it without its data.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  std::lock_guard lock(g_windows_mutex);
  g_windows[request.view] = window;
  return window;
}

LRESULT CALLBACK thread_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kCreateView) return reinterpret_cast<LRESULT>(make_view_window(*reinterpret_cast<CreateRequest*>(lparam)));
  if (message == kDestroyView) {
    // DestroyWindow works only on the thread that owns the window, which is why the destructor
    // sends a message here.
    DestroyWindow(reinterpret_cast<HWND>(lparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The runtime's own window thread, made once: its message window takes the UI thread's
// requests to make and end view windows, which must happen on the thread that owns them.
HWND input_thread_window() {
  // The static's initializer runs once even with several callers at a time. If the window could
  // not be made, the null is kept and later calls to create fail too.
  static HWND window = [] {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND made = nullptr;
    std::thread([&made, ready] {
      // The imaging codecs used by decode_frame need COM on this thread.
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      const HINSTANCE instance = GetModuleHandleW(nullptr);
      WNDCLASSEXW view_class{};
      view_class.cbSize = sizeof view_class;
      // Without this style the window gets no double-click messages and on_button would never
      // report a count of 2.
      view_class.style = CS_DBLCLKS;
      view_class.lpfnWndProc = view_procedure;
      view_class.hInstance = instance;
      view_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      view_class.lpszClassName = kViewClass;
      RegisterClassExW(&view_class);
      WNDCLASSEXW thread_class{};
      thread_class.cbSize = sizeof thread_class;
      thread_class.lpfnWndProc = thread_procedure;
      thread_class.hInstance = instance;
      thread_class.lpszClassName = kThreadClass;
      RegisterClassExW(&thread_class);
      made = CreateWindowExW(0, kThreadClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
      // The thread must not touch made or ready after this: the waiting caller closes the event
      // and leaves the scope that holds both.
      SetEvent(ready);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }).detach();
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    return made;
  }();
  return window;
}

}  // namespace

std::unique_ptr<ViewWindow> ViewWindow::create(RuntimeLink& link, std::int64_t view, HWND parent, RECT bounds,
                                               double scale, AcceleratorHook accelerator) {
  HWND thread = input_thread_window();
  if (!thread) return nullptr;
  CreateRequest request{&link, view, parent, bounds, scale, std::move(accelerator)};
  HWND window = reinterpret_cast<HWND>(SendMessageW(thread, kCreateView, 0, reinterpret_cast<LPARAM>(&request)));
  if (!window) return nullptr;
  std::unique_ptr<ViewWindow> made(new ViewWindow());
  made->m_window = window;
  return made;
}

ViewWindow::~ViewWindow() {
  // Blocks until the window's data is freed, so neither the link nor the accelerator hook is used
  // by this window afterwards.
  if (m_window) SendMessageW(input_thread_window(), kDestroyView, 0, reinterpret_cast<LPARAM>(m_window));
}

void ViewWindow::place(RECT bounds, bool visible, double scale) {
  // Stored before the window moves, so input at the new size is already converted with the new
  // scale. The check covers a window whose data is gone.
  if (WindowData* data = data_of(m_window)) data->scale = scale;
  SetWindowPos(m_window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void ViewWindow::take_focus() { SetFocus(m_window); }

bool ViewWindow::deliver_frame(const Json& event) {
  HWND window = nullptr;
  {
    std::lock_guard lock(g_windows_mutex);
    auto it = g_windows.find(event.value("view", std::int64_t{0}));
    if (it == g_windows.end()) return false;
    // Only the handle is copied out, so the lock is not held while the image is decoded from
    // base64.
    window = it->second;
  }
  auto image = base64_decode(event.value("png", ""));
  if (!image) return false;
  auto* posted = new std::string(std::move(*image));
  // Once posted, the string belongs to the kFrame handler, which also acknowledges the frame; a
  // failed post leaves it here to delete. True means queued, not yet painted.
  if (PostMessageW(window, kFrame, 0, reinterpret_cast<LPARAM>(posted))) return true;
  delete posted;
  return false;
}

}  // namespace orlith::win32::testing::chromium
