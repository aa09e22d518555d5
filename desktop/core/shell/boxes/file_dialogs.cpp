// The boxes room (desktop/core/shell/boxes): the system's file boxes (here)
// and the user's known folders (known_folders.cpp).
//
// The file boxes are GtkFileChooserNative (the desktop's own box
// where it offers one, GTK's otherwise), run on the main thread while the
// command's pool thread waits for the answer.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "desktop/core/shell/module/gtk_shell.h"

namespace desktop::shell {
namespace {

using Chosen = plim::Result<std::vector<std::string>>;

// Lives as long as the box: a box that goes without an answer breaks the
// promise, and the waiting command fails as a panic does.
struct WaitingBox {
  std::promise<Chosen> answer;
  bool answered = false;
};

GtkFileChooserAction action_for(DialogBox box) {
  switch (box) {
    case DialogBox::Save: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case DialogBox::OpenFolder:
    case DialogBox::OpenFolders: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case DialogBox::OpenFile:
    case DialogBox::OpenFiles: return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// The owner: a window that is visible and not minimised; any other box has
// none.
GtkWindow* owner_of(GtkShell& shell, const std::string& label) {
  if (label.empty()) return nullptr;
  ShellWindow* found = shell.window_named(label);
  if (found == nullptr || !gtk_widget_get_visible(found->window)) return nullptr;
  GdkWindow* window = gtk_widget_get_window(found->window);
  if (window == nullptr || (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0) return nullptr;
  return GTK_WINDOW(found->window);
}

// A workaround, for as long as the toolkit offers a program no way to keep
// its choices to itself. GTK's own file box adds every file and folder chosen
// in it to the desktop's shared list of recent files (recently-used.xbel),
// where every other program shows them. Its setting gtk-recent-files-enabled
// is no way out: turned off, it makes the list's manager write an empty list
// over the user's whole list, at the change and at the next choice. So this
// process's manager keeps what it is told in memory and never writes the
// file: its class's "changed" handler, where the write happens, does nothing.
// The user's list stays byte for byte as the other programs left it.
namespace recent_files_workaround {

void leave_the_list_alone() {
  static const bool done = [] {
    auto* manager_class = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    manager_class->changed = [](GtkRecentManager*) {};
    return true;
  }();
  (void)done;
}

}  // namespace recent_files_workaround

Chosen chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  Chosen answer;
  for (GSList* item = files; item != nullptr; item = item->next) {
    GFile* file = G_FILE(item->data);
    char* path = g_file_get_path(file);
    if (path == nullptr) {
      char* address = g_file_get_uri(file);
      answer = plim::failure(std::string("dialog: the choice is not a file on this machine: ") +
                             (address != nullptr ? address : ""));
      g_free(address);
      break;
    }
    paths.emplace_back(path);
    g_free(path);
  }
  g_slist_free_full(files, g_object_unref);
  if (answer) answer = std::move(paths);
  return answer;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto& waiting = **static_cast<std::shared_ptr<WaitingBox>*>(data);
  guarded("file box", [&] {
    if (waiting.answered) return;
    waiting.answered = true;
    waiting.answer.set_value(response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog))
                                                              : Chosen(std::vector<std::string>{}));
  });
  g_object_unref(dialog);
}

void show_box(GtkShell& shell, const DialogPlan& plan, const std::string& owner,
              const std::shared_ptr<WaitingBox>& waiting) {
  recent_files_workaround::leave_the_list_alone();
  GtkWindow* parent = owner_of(shell, owner);
  // No title: the system's box names itself.
  GtkFileChooserNative* native = gtk_file_chooser_native_new(nullptr, parent, action_for(plan.box), nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser,
                                       plan.box == DialogBox::OpenFiles || plan.box == DialogBox::OpenFolders);
  if (plan.box == DialogBox::Save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!plan.start.empty()) gtk_file_chooser_set_current_folder(chooser, plan.start.c_str());
  if (!plan.name.empty() && plan.box == DialogBox::Save) gtk_file_chooser_set_current_name(chooser, plan.name.c_str());
  if (plan.filter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, plan.filter->name.c_str());
    for (const std::string& pattern : plan.filter->patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* held = new std::shared_ptr<WaitingBox>(waiting);
  g_object_set_data_full(G_OBJECT(native), "vamu-waiting-box", held,
                         [](gpointer data) { delete static_cast<std::shared_ptr<WaitingBox>*>(data); });
  g_signal_connect(native, "response", G_CALLBACK(on_response), held);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

plim::Result<std::vector<std::string>> GtkShell::file_dialog(const DialogPlan& plan, const std::string& owner) {
  // The box runs on the main thread; waiting there would never end.
  if (g_main_context_is_owner(g_main_context_default())) {
    return plim::failure("dialog: a file box cannot wait on the main thread");
  }
  auto waiting = std::make_shared<WaitingBox>();
  auto answer = waiting->answer.get_future();
  on_main_thread([this, plan, owner, waiting] { show_box(*this, plan, owner, waiting); });
  waiting.reset();
  return answer.get();
}

}  // namespace desktop::shell
