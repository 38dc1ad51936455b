// Files dragged onto a window under Wine: the drop target registered for every window, the file
// list it reads from the dragged data, and the phases it reports.
#include <gtest/gtest.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>

#include "backend_test_support.hpp"
#include "identity/default_window_icon.hpp"
#include "platform/win32/com_object.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_file_drop.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "recording_sink.hpp"

namespace orlith::win32 {
namespace {

// What Explorer hands over when files are dragged: CF_HDROP with the wide paths, or other data.
// A COM object is deleted by its own Release, never through the interface, which has no virtual
// destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class DraggedData final : public IDataObject {
 public:
  // With `as_files` false, GetData turns down every request, which is how the tests make a drag of
  // something other than files. The paths are then never read.
  explicit DraggedData(std::vector<std::wstring> files, bool as_files = true)
      : m_files(std::move(files)), m_as_files(as_files) {}

  // Hands out the object without calling AddRef, which is harmless here because the count is a
  // constant. On refusal the out pointer is nulled, as COM callers expect.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Release never reports zero and never deletes, so a target may pair its calls as usual. In
  // return, each DraggedData must outlive the target's use of it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // `tymed` is a bit mask in which a caller may offer several media at once, so it is tested
    // with `&` rather than compared for equality.
    if (!m_as_files || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    std::wstring list;
    // Each path ends with its own null and one more null closes the list. For C:\a.txt that is 8 +
    // 1 + 1 = 10 characters, or 20 bytes of two-byte wchar_t after the 20-byte DROPFILES header,
    // 40 in all.
    for (const auto& file : m_files) list += file + L'\0';
    list += L'\0';
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // Moveable memory yields a handle, not an address, so it has to be locked before writing. The
    // zero fill leaves the drop point and the non-client flag at 0.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // A byte offset from the start of the structure to the first path, so it must match the memcpy
    // destination below.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // With `pUnkForRelease` null, the receiver owns the memory and frees it through
    // ReleaseStgMedium. Each GetData call therefore allocates a fresh block.
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  std::vector<std::wstring> m_files;
  bool m_as_files;
};
#pragma GCC diagnostic pop

// A drop target a window had before the shell's (the web engine's own): records what it is
// handed and answers with its own effect.
class RecordingTarget final : public ComObject<IDropTarget> {
 public:
  // Kept in call order, so a test can compare the whole sequence at once. The link effect written
  // by the methods differs from the copy effect the shell's target gives for files, which shows
  // whose answer came back.
  std::vector<std::string> calls;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("drop");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }

 private:
  bool answers(REFIID id) const override { return IsEqualIID(id, IID_IDropTarget); }
};

class Win32FileDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WindowIcon& icon = default_window_icon();
    WindowAttributes a;
    a.title = "drop";
    a.class_name = "Shell Window";
    a.icon = {icon.rgba, icon.width, icon.height};
    a.width = 400;
    a.height = 300;
    a.x = 100;
    a.y = 100;
    auto made = system.create_window(a, sink);
    ASSERT_TRUE(made) << made.error().message;
    // The window system returns an owning pointer to the general window type. Ownership moves to
    // the fixture under the concrete type, which the tests need for `hwnd()` and
    // `report_file_drag()`.
    window.reset(static_cast<Win32NativeWindow*>(made->release()));
    // Messages left over from creating the window are handled first, then the events recorded so
    // far are dropped. In the other order, creation events could show up in a test.
    testing::pump_messages();
    sink.events.clear();
  }

  // Members are destroyed in reverse order: the window goes first, while the sink it reports to,
  // the window system and the loop still exist.
  Win32EventLoop loop;
  Win32WindowSystem system{loop, nullptr};
  testing::RecordingSink sink;
  std::unique_ptr<Win32NativeWindow> window;
};

TEST_F(Win32FileDropTest, EveryWindowAcceptsDroppedFiles) {
  auto* probe = new FileDropTarget(window->hwnd(), [](const FileDrag&) {});
  // The window system registered a target of its own for the window already.
  EXPECT_EQ(RegisterDragDrop(window->hwnd(), probe), DRAGDROP_E_ALREADYREGISTERED);
  // A failed registration keeps no reference, so this gives back the one from `new`.
  probe->Release();
}

TEST_F(Win32FileDropTest, ADragOfFilesIsReportedPhaseByPhaseInClientCoordinates) {
  // This target is not registered with OLE. The test calls its methods directly, so no mouse or
  // real drag loop is needed, and the callback passes each phase through the window to the sink.
  auto* target = new FileDropTarget(window->hwnd(), [&](const FileDrag& drag) { window->report_file_drag(drag); });
  DraggedData files({L"C:\\users\\me\\r\u00e9sum\u00e9.pdf", L"D:\\data\\a b.txt"});
  const PhysicalPosition client = window->inner_position();
  // OLE gives drop targets screen coordinates. Starting 15,25 inside the client area, the later
  // offsets should come out as 20,25 and 21,26.
  const POINTL at{client.x + 15, client.y + 25};
  // The effect is both input and output: the source allows copy or move, and the target must
  // narrow that to copy.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(&files, 0, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target->DragOver(0, POINTL{at.x + 5, at.y}, &effect), S_OK);
  EXPECT_EQ(target->Drop(&files, 0, POINTL{at.x + 6, at.y + 1}, &effect), S_OK);
  target->Release();

  ASSERT_EQ(sink.drags.size(), 3u);
  // The expected paths are UTF-8, where U+00E9 becomes the bytes C3 A9. A hex escape swallows any
  // hex digits after it, so take care when changing the letters that follow.
  const std::vector<std::string> expected = {"C:\\users\\me\\r\xC3\xA9sum\xC3\xA9.pdf", "D:\\data\\a b.txt"};
  EXPECT_EQ(sink.drags[0].phase, DragPhase::Enter);
  EXPECT_EQ(sink.drags[0].paths, expected);
  EXPECT_EQ(sink.drags[0].position, (PhysicalPosition{15, 25}));
  EXPECT_EQ(sink.drags[1].phase, DragPhase::Over);
  EXPECT_EQ(sink.drags[1].position, (PhysicalPosition{20, 25}));
  EXPECT_EQ(sink.drags[2].phase, DragPhase::Drop);
  EXPECT_EQ(sink.drags[2].paths, expected);
  EXPECT_EQ(sink.drags[2].position, (PhysicalPosition{21, 26}));
}

TEST_F(Win32FileDropTest, ADragThatLeavesIsReportedAndOneWithoutFilesIsRefusedUnreported) {
  auto* target = new FileDropTarget(window->hwnd(), [&](const FileDrag& drag) { window->report_file_drag(drag); });
  DraggedData files({L"C:\\a.txt"});
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(&files, 0, POINTL{0, 0}, &effect);
  target->DragLeave();
  ASSERT_EQ(sink.drags.size(), 2u);
  EXPECT_EQ(sink.drags[1].phase, DragPhase::Leave);

  sink.drags.clear();
  DraggedData text({}, false);
  effect = DROPEFFECT_COPY;
  target->DragEnter(&text, 0, POINTL{0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // DragOver and DragLeave carry no data object, so the target has to remember from DragEnter that
  // this drag was refused.
  target->DragOver(0, POINTL{1, 1}, &effect);
  target->Drop(&text, 0, POINTL{1, 1}, &effect);
  target->DragLeave();
  EXPECT_TRUE(sink.drags.empty());
  target->Release();
}

TEST_F(Win32FileDropTest, ATargetTheWindowHadKeepsTheDragsAndFilesAreReportedToo) {
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window->hwnd(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // Registered before the shell's target, since the case under test is a window that already has
  // one.
  auto* engines = new RecordingTarget();
  ASSERT_EQ(RegisterDragDrop(child, engines), S_OK);
  ASSERT_TRUE(FileDropTarget::register_for(
      child, [&](const FileDrag& drag) { window->report_file_drag(drag); }, window->hwnd()));
  // OLE stores a window's registered target in this property. GetPropW adds no reference, so
  // `shells` is borrowed and must not be released here or used after RevokeDragDrop.
  auto* shells = static_cast<IDropTarget*>(GetPropW(child, L"OleDropTargetInterface"));
  ASSERT_TRUE(shells);
  ASSERT_NE(shells, static_cast<IDropTarget*>(engines));

  DraggedData files({L"C:\\a.txt"});
  DWORD effect = DROPEFFECT_COPY;
  shells->DragEnter(&files, 0, POINTL{0, 0}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK)) << "the page's own handling decides the effect";
  shells->DragOver(0, POINTL{1, 1}, &effect);
  shells->Drop(&files, 0, POINTL{1, 1}, &effect);
  EXPECT_EQ(engines->calls, (std::vector<std::string>{"enter", "over", "drop"}));
  ASSERT_EQ(sink.drags.size(), 3u);
  EXPECT_EQ(sink.drags[2].phase, DragPhase::Drop);
  EXPECT_EQ(sink.drags[2].paths, std::vector<std::string>{"C:\\a.txt"});
  // Revoking needs a live window, so it comes before DestroyWindow. The Release after it gives
  // back the test's own reference to the recording target, whose `calls` have been checked by
  // then.
  RevokeDragDrop(child);
  engines->Release();
  DestroyWindow(child);
}

}  // namespace
}  // namespace orlith::win32
