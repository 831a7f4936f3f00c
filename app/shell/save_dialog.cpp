#include "shell/save_dialog.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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
