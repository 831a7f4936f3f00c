#include "shell/save_dialog.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <future>
#include <memory>

#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"

namespace korvelin::shell {
namespace {

namespace fs = std::filesystem;

using Answer = std::promise<std::optional<fs::path>>;

// The user's documents folder when there is one, else the home folder: a folder that
// does not exist would greet the user with an error.
std::string documents_folder() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
    return g_get_home_dir();
}

// Without a desktop portal the native dialog is GTK's own file chooser, which sizes itself
// from the font and its saved size and may stand taller than a small screen: it opens at
// most this big, and never past the screen's free area, so that its buttons stay in reach.
constexpr int kMostWidth = 1200;
constexpr int kMostHeight = 760;

void fit_on_screen(GtkWidget* widget, gpointer) {
    GtkWindow* window = GTK_WINDOW(widget);
    int most_width = kMostWidth;
    int most_height = kMostHeight;
    GdkWindow* drawn = gtk_widget_get_window(widget);
    if (GdkMonitor* monitor = drawn ? gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), drawn) : nullptr) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        if (area.width > 0) most_width = std::min(most_width, area.width);
        if (area.height > 0) most_height = std::min(most_height, area.height);
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    if (width > most_width || height > most_height)
        gtk_window_resize(window, std::min(width, most_width), std::min(height, most_height));
}

// The chooser a native dialog stands on when no portal serves it: a toplevel of its own,
// made with the native dialog.
void fit_fallback_chooser() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (!GTK_IS_FILE_CHOOSER_DIALOG(window)) continue;
        const auto fit = reinterpret_cast<gpointer>(&fit_on_screen);
        if (g_signal_handler_find(window, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, fit, nullptr) != 0) continue;
        // After the chooser's own sizing, which it does as it is shown.
        g_signal_connect_after(window, "map", G_CALLBACK(fit_on_screen), nullptr);
    }
    g_list_free(windows);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    std::optional<fs::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = fs::path(file);
            g_free(file);
        }
    }
    answer->set_value(std::move(chosen));
    g_object_unref(dialog);
}

// Main thread: shows the dialog; `answer` is kept until the dialog answers, and the
// dialog until then by its own reference.
void show(const SaveAsk& ask, std::unique_ptr<Answer> answer) {
    GtkWindow* parent = nullptr;
    if (WebKitWebView* view = main_web_view()) {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
    }
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(ask.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "Сохранить", "Отмена");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, documents_folder().c_str());
    gtk_file_chooser_set_current_name(chooser, ask.name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    fit_fallback_chooser();
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), answer.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

SaveDialog save_dialog() {
    return SaveDialog{.choose = [](const SaveAsk& ask, const std::optional<std::string>&) -> ChosenPlace {
        // Asked from a worker: the main thread keeps serving the window while the user chooses.
        if (on_main_thread()) return fail("окно сохранения открывается из рабочего потока, не из главного");
        auto answer = std::make_unique<Answer>();
        std::future<std::optional<fs::path>> chosen = answer->get_future();
        run_on_main([ask, answer = std::shared_ptr<Answer>(answer.release())]() mutable {
            show(ask, std::make_unique<Answer>(std::move(*answer)));
        });
        return chosen.get();
    }};
}

}  // namespace korvelin::shell
