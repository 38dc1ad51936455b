/*
 * Saves each download of a web context into the downloads folder without asking, and reports its
 * course in a notice on the page it came from. A DownloadState attached to the download is shared
 * by its signal handlers: on_decide_destination reserves a file and records the path, on_progress
 * moves the bar, and on_failed or on_finished writes the closing text. WebKit emits "finished"
 * after "failed" as well, so the failed flag keeps the second handler from announcing a saved
 * file.
 */
#include "platform/gtk/wkg_downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/download_names.hpp"
#include "platform/gtk/wkg_page_frame.hpp"

namespace orlith::gtk {
namespace {

// Adds a slash only where needed: "/tmp" and "/tmp/" with "a.txt" both give "/tmp/a.txt". An empty
// folder leaves the name as it is.
std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/tmp/a.txt" gives "/tmp"; "/a.txt" gives "/", since cutting at the slash would leave nothing.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// What one download shows and where it goes, from its start to its end.
struct DownloadState {
  std::string path;  // empty until the destination is chosen
  // Null until a notice could be shown, so handlers test it before use.
  std::shared_ptr<PageNotice> notice;
  // Set once a failure has been reported; later signals then leave the notice alone.
  bool failed = false;
};

DownloadState& state_of(gpointer data) { return *static_cast<DownloadState*>(data); }

void open_folder(const std::string& folder) {
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return;
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
}

void show(WebKitDownload* download, DownloadState& state, const std::string& text, GtkMessageType kind,
          std::vector<NoticeAction> actions = {}) {
  // Reuses the notice while it is open. If the user closed it, the next message gets a new one, so
  // the end of a download is still announced.
  if (state.notice && state.notice->is_open()) {
    state.notice->set_text(text);
    state.notice->set_kind(kind);
    state.notice->set_actions(std::move(actions));
    return;
  }
  if (WkgPageFrame* frame = WkgPageFrame::of(webkit_download_get_web_view(download)))
    state.notice = frame->notices().show(text, kind, std::move(actions));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  DownloadState& state = state_of(data);
  const std::string folder = download_folder();
  auto reserved = reserve_download_file(folder, safe_download_name(suggested ? suggested : ""));
  if (!reserved) {
    // Set before the cancel below, whose "failed" signal would otherwise replace the reason just
    // shown with a plain cancellation.
    state.failed = true;
    show(download, state, "The download could not be saved in " + folder + ": " + reserved.error().message,
         GTK_MESSAGE_ERROR);
    webkit_download_cancel(download);
    return TRUE;
  }
  state.path = *reserved;
  gchar* uri = g_filename_to_uri(state.path.c_str(), nullptr, nullptr);
  // The file at the path is the empty one made for this download a moment ago: the download
  // writes into it. Refusing to write over it would fail the download, and the engine removes
  // the destination of a download that failed.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  show(download, state, "Downloading " + base_name(state.path) + "…", GTK_MESSAGE_INFO);
  if (state.notice) state.notice->set_progress(0.0);
  // TRUE tells WebKit that the destination has been dealt with here.
  return TRUE;
}

void on_progress(GObject* object, GParamSpec*, gpointer data) {
  DownloadState& state = state_of(data);
  if (state.notice) state.notice->set_progress(webkit_download_get_estimated_progress(WEBKIT_DOWNLOAD(object)));
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  DownloadState& state = state_of(data);
  if (state.failed) return;
  state.failed = true;
  // The path is still empty when the download fails before a destination was chosen.
  const std::string name = state.path.empty() ? "a file" : base_name(state.path);
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  show(download, state,
       cancelled ? "The download of " + name + " was cancelled."
                 : "The download of " + name + " failed: " + (error ? error->message : "unknown error") + ".",
       cancelled ? GTK_MESSAGE_INFO : GTK_MESSAGE_ERROR);
  if (state.notice) state.notice->set_progress(std::nullopt);
  // What was made for it and never written stays no longer than the download.
  struct stat info{};
  // Removes the reserved file only if it is still empty; one with content is kept, and one already
  // gone makes stat fail.
  if (!state.path.empty() && ::stat(state.path.c_str(), &info) == 0 && info.st_size == 0)
    ::unlink(state.path.c_str());
}

void on_finished(WebKitDownload* download, gpointer data) {
  DownloadState& state = state_of(data);
  if (state.failed || state.path.empty()) return;
  const std::string folder = folder_of(state.path);
  // The button captures the folder by value because it can be pressed after the download and its
  // state are gone. The false keeps the notice open afterwards.
  show(download, state, "Saved " + base_name(state.path) + " in " + folder + ".", GTK_MESSAGE_INFO,
       {NoticeAction{"Open folder", [folder] { open_folder(folder); }, false}});
  if (state.notice) state.notice->set_progress(std::nullopt);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto* state = new DownloadState;
  // The state is freed with the download, whose handlers are the ones that use it, so their
  // pointer does not outlive it.
  g_object_set_data_full(G_OBJECT(download), "orlith-download", state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(on_progress), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
}

}  // namespace

// Call once per context. A second connection would store another state under the same key, freeing
// the first while its handlers still point at it.
void follow_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

std::string download_folder() {
  const char* home = g_get_home_dir();
  const std::string home_folder = home && *home ? home : "/";
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Prefers the desktop's configured folder if its path is absolute, otherwise Downloads in the
  // home folder.
  std::string folder = desktop && *desktop && g_path_is_absolute(desktop) ? desktop : join(home_folder, "Downloads");
  // Also returns 0 when the folder already exists. If it cannot be made, the home folder is used.
  if (g_mkdir_with_parents(folder.c_str(), 0755) == 0) return folder;
  return home_folder;
}

Result<std::string> reserve_download_file(const std::string& folder, const std::string& name) {
  for (unsigned variant = 0; variant <= kDownloadVariants; ++variant) {
    const std::string path = join(folder, numbered_download_name(name, variant));
    // O_EXCL makes the check and the creation one step, so two downloads with the same name cannot
    // both get this path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; an error such as a missing permission ends the
    // search at once.
    if (errno != EEXIST) return fail(std::strerror(errno));
  }
  return fail("every name like " + name + " is taken");
}

}  // namespace orlith::gtk
