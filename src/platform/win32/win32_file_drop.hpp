#pragma once
// Files dragged onto a window from another program (Explorer, a mail client): an OLE drop
// target that reads the dragged file list and reports the drag's phases with the pointer's
// position in the window's client area, in physical pixels. Drags that carry no files are
// refused and never reported.
#include <oleidl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.hpp"
#include "platform/win32/com_object.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

class FileDropTarget final : public ComObject<IDropTarget> {
 public:
  using Report = std::function<void(const FileDrag&)>;
  // With `inner`, every call goes to it first and its answer (the drop effect) stands: the
  // target a window had before (the web engine's, which feeds the page's own drop zones) keeps
  // working, and file drags are reported as well.
  FileDropTarget(HWND window, Report report, ComPtr<IDropTarget> inner = {})
      : m_window(window), m_report(std::move(report)), m_inner(std::move(inner)) {}

  // Registers a new target for `window` (OLE must be initialised on this thread); the system
  // holds it until `RevokeDragDrop`. Positions are reported in the client area of
  // `coordinates` (by default `window` itself). A target the window had already is kept as
  // the new one's inner target. Fails with the system's error.
  static Result<void> register_for(HWND window, Report report, HWND coordinates = nullptr);

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  bool answers(REFIID id) const override { return IsEqualIID(id, IID_IDropTarget); }
  void report(DragPhase phase, POINTL at);

  HWND m_window;
  Report m_report;
  ComPtr<IDropTarget> m_inner;
  // The files of the drag in progress; none while no drag with files is over the window.
  std::optional<std::vector<std::string>> m_paths;
};

// The file paths a data object carries (CF_HDROP), as UTF-8; none when it carries no files.
std::optional<std::vector<std::string>> dropped_paths(IDataObject* data);

}  // namespace orlith::win32
