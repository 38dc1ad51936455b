#include "platform/win32/win32_file_drop.hpp"

#include <ole2.h>
#include <shellapi.h>

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {

std::optional<std::vector<std::string>> dropped_paths(IDataObject* data) {
  if (!data) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
  std::optional<std::vector<std::string>> paths;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    auto drop = static_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    paths.emplace();
    for (UINT i = 0; i < count; ++i) {
      // The length leaves out the terminating null, so the buffer has one more character, and the
      // resize cuts it off again. A name that cannot be copied comes out empty and is skipped.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
      path.resize(copied);
      if (!path.empty()) paths->push_back(to_utf8(path));
    }
    // A list without one readable name counts as no files, so an engaged result always holds at
    // least one path.
    if (paths->empty()) paths.reset();
  }
  ReleaseStgMedium(&medium);
  return paths;
}

Result<void> FileDropTarget::register_for(HWND window, Report report, HWND coordinates) {
  // OLE keeps a window's registered target in this property of the window; the target is
  // taken over (with a reference of its own) before the registration is undone.
  auto inner = ComPtr<IDropTarget>::retain(static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface")));
  if (inner) RevokeDragDrop(window);
  auto* target = new FileDropTarget(coordinates ? coordinates : window, std::move(report), inner);
  HRESULT result = RegisterDragDrop(window, target);
  target->Release();  // the system holds its own reference when registered
  if (FAILED(result)) {
    if (inner) RegisterDragDrop(window, inner.get());  // as it was
    return fail("could not accept dropped files: " + hresult_text(result));
  }
  return {};
}

void FileDropTarget::report(DragPhase phase, POINTL at) {
  POINT point{at.x, at.y};
  ScreenToClient(m_window, &point);
  m_report(FileDrag{.phase = phase, .paths = m_paths.value_or(std::vector<std::string>{}),
                    .position = {point.x, point.y}});
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) {
  m_paths = dropped_paths(data);
  if (m_inner) m_inner->DragEnter(data, keys, at, effect);
  else if (effect) *effect = m_paths ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (m_paths) report(DragPhase::Enter, at);
  return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD keys, POINTL at, DWORD* effect) {
  if (m_inner) m_inner->DragOver(keys, at, effect);
  else if (effect) *effect = m_paths ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (m_paths) report(DragPhase::Over, at);
  return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
  if (m_inner) m_inner->DragLeave();
  if (m_paths) report(DragPhase::Leave, POINTL{0, 0});
  m_paths.reset();
  return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) {
  // The drop carries the data again; it is what counts.
  if (auto paths = dropped_paths(data)) m_paths = std::move(paths);
  if (m_inner) m_inner->Drop(data, keys, at, effect);
  else if (effect) *effect = m_paths ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (m_paths) report(DragPhase::Drop, at);
  m_paths.reset();
  return S_OK;
}

}  // namespace orlith::win32
