#pragma once
// A top-level GTK window: a vertical box holding the menu bar (when one is set) above the web
// view. Reports what happens to the window to its sink; lives on the UI thread.
#include <gtk/gtk.h>

#include <optional>

#include "platform/window_system.hpp"

namespace orlith::gtk {

class GtkNativeWindow final : public NativeWindow {
 public:
  static Result<std::unique_ptr<GtkNativeWindow>> create(const WindowAttributes& attributes,
                                                         WindowEventSink& sink);
  ~GtkNativeWindow() override;

  std::string title() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  double scale_factor() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  void set_maximized(bool maximized) override;
  void hide() override;
  void destroy() override;

  // For the backend's web view and menus. All null once the window is destroyed.
  GtkWindow* gtk_window() const { return m_window; }
  // Puts `content` (the web view, or a box holding it as `page`) below the menu bar, filling
  // the rest of the window.
  void set_content(GtkWidget* content, GtkWidget* page = nullptr);
  GtkWidget* content() const { return m_content; }
  // The web view itself, wherever it sits inside the content.
  GtkWidget* page() const { return m_page ? m_page : m_content; }
  // Replaces the menu bar; null removes it.
  void set_menu_bar(GtkWidget* menu_bar);
  // Accelerators of the window's menus are added here.
  GtkAccelGroup* accel_group() const { return m_accel_group; }
  // A file drag over the web view, in the window's client area.
  void report_file_drag(const FileDrag& drag) { m_sink.on_file_drag(drag); }
  // Asks the window to close as the user's close button would.
  void request_close();

 private:
  explicit GtkNativeWindow(WindowEventSink& sink) : m_sink(sink) {}
  void apply(const WindowAttributes& attributes);
  void connect_signals();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_scale_notify(GObject*, GParamSpec*, gpointer self);
  static void on_theme_notify(GObject*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  void disconnect_signals();

  WindowEventSink& m_sink;
  GtkWindow* m_window = nullptr;
  GtkWidget* m_box = nullptr;
  GtkWidget* m_menu_bar = nullptr;
  GtkWidget* m_content = nullptr;
  GtkWidget* m_page = nullptr;
  GtkAccelGroup* m_accel_group = nullptr;
  GdkWindowState m_state = GdkWindowState(0);
  std::optional<PhysicalSize> m_reported_size;
  std::optional<PhysicalPosition> m_reported_position;
  int m_reported_scale = 0;
  SystemTheme m_reported_theme = SystemTheme::Light;
};

}  // namespace orlith::gtk
