#pragma once
// Files dragged onto a window from another program (Explorer, a mail client): an OLE drop
// target that reads the dragged file list and reports the drag's phases with the pointer's
// position in the window's client area, in physical pixels. Drags that carry no files are
// refused and never reported.
#include <oleidl.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// A COM object is deleted by its own Release, never through the interface, which has no virtual
// destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FileDropTarget final : public IDropTarget {
 public:
  using Report = std::function<void(const FileDrag&)>;
  FileDropTarget(HWND window, Report report) : m_window(window), m_report(std::move(report)) {}

  // Registers a new target for `window` (OLE must be initialised on this thread); the system
  // holds it until `RevokeDragDrop`. Positions are reported in the client area of
  // `coordinates` (by default `window` itself). Fails with the system's error.
  static Result<void> register_for(HWND window, Report report, HWND coordinates = nullptr);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  ~FileDropTarget() = default;
  void report(DragPhase phase, POINTL at);

  std::atomic<ULONG> m_references{1};
  HWND m_window;
  Report m_report;
  // The files of the drag in progress; none while no drag with files is over the window.
  std::optional<std::vector<std::string>> m_paths;
};
#pragma GCC diagnostic pop

// The file paths a data object carries (CF_HDROP), as UTF-8; none when it carries no files.
std::optional<std::vector<std::string>> dropped_paths(IDataObject* data);

}  // namespace orlith::win32
