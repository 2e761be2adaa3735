// The configuration dialog and the password message in GTK: widgets only; what
// they mean is decided in config_form.
#include "shell/dialog.h"

#include "shell/config_form.h"
#include "shell/icon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const windowTitle = "Marbleflow Screensaver";

// Responses of the dialog besides GTK's own OK and Cancel.
constexpr int selectImageResponse = 1;

// The widgets of the configuration dialog that hold or show something.
struct ConfigWidgets {
    GtkWidget* dialog;
    GtkWidget* path;
    GtkWidget* boxes[configBoxCount];
    GtkWidget* message;
    GtkWidget* pictureNote;  // under the path: why its picture does not load
};

void setProgramIcon()
{
    GList* icons = nullptr;
    for (int i = 0; i < programIconCount; i++) {
        GInputStream* stream = g_memory_input_stream_new_from_data(programIcons[i].data,
                                                                   gssize(programIcons[i].size), nullptr);
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr))
            icons = g_list_append(icons, icon);
        g_object_unref(stream);
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

// GTK on the X display, or a one-line message when there is none.
bool startGtk()
{
    // The parent windows the command line names are X windows.
    gdk_set_allowed_backends("x11");
    g_set_prgname("marbleflow");
    g_set_application_name(windowTitle);
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            std::fprintf(stderr, "marbleflow: cannot open the X display \"%s\"\n", name);
        else
            std::fprintf(stderr, "marbleflow: no X display (DISPLAY is not set)\n");
        return false;
    }
    setProgramIcon();
    // GTK ends the program on an X error it did not trap. A window of ours
    // destroyed from outside leaves requests for it in flight, whose errors
    // come back at any moment, also while GTK holds a trap of its own: the
    // dialogs live inside one trap, so those are dropped (nothing here acts
    // on an X error; GTK's own traps still see theirs).
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    return true;
}

// Closes the trap startGtk opened.
void stopGtk()
{
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

// The X window `id` as a GDK window, or null when it is none.
GdkWindow* foreignWindow(uint32_t id)
{
    GdkDisplay* display = gdk_display_get_default();
    if (id == 0 || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return gdk_x11_window_foreign_new_for_display(display, id);
}

// Keeps `window` above `parent` (another client's window) when there is one.
void standAbove(GtkWidget* window, GdkWindow* parent)
{
    if (!parent)
        return;
    gtk_widget_realize(window);
    gdk_window_set_transient_for(gtk_widget_get_window(window), parent);
}

void onResponseButton(GtkButton* button, gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "response")));
}

GtkWidget* responseButton(GtkWidget* dialog, const char* text, int response)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    g_object_set_data(G_OBJECT(button), "response", GINT_TO_POINTER(response));
    g_signal_connect(button, "clicked", G_CALLBACK(onResponseButton), dialog);
    return button;
}

// Enter on a box is OK, as on the path field; GTK would toggle the box.
gboolean enterIsOk(GtkWidget* box, GdkEventKey* event, gpointer)
{
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    return gtk_window_activate_default(GTK_WINDOW(gtk_widget_get_toplevel(box)));
}

GtkWidget* leftLabel(const char* text, GtkSizeGroup* group)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_size_group_add_widget(group, label);
    return label;
}

GtkWidget* spacedGrid()
{
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    return grid;
}

// The path row on top with "Select Image" at its right; below it, each label
// with its box at its right, the boxes lined up with the path; OK and Cancel
// at the lower right; under all, a message line, hidden while empty. The boxes
// have a grid of their own so that Tab visits them all before OK and Cancel.
ConfigWidgets buildConfigDialog()
{
    ConfigWidgets w;
    w.dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(w.dialog);
    gtk_window_set_title(window, windowTitle);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);

    GtkWidget* grid = spacedGrid();
    gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(w.dialog))), grid, TRUE, TRUE, 0);
    // One width for every label, so that the boxes start where the path does.
    GtkSizeGroup* labels = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);

    gtk_grid_attach(GTK_GRID(grid), leftLabel("Image to display", labels), 0, 0, 1, 1);
    w.path = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(w.path), 40);
    gtk_entry_set_activates_default(GTK_ENTRY(w.path), TRUE);
    gtk_widget_set_hexpand(w.path, TRUE);
    gtk_grid_attach(GTK_GRID(grid), w.path, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), responseButton(w.dialog, "Select Image", selectImageResponse), 2, 0, 1, 1);

    GtkWidget* options = spacedGrid();
    for (int i = 0; i < configBoxCount; i++) {
        gtk_grid_attach(GTK_GRID(options), leftLabel(configBoxLabel(i), labels), 0, i, 1, 1);
        w.boxes[i] = gtk_check_button_new();
        // The label beside it names the box for a screen reader.
        atk_object_set_name(gtk_widget_get_accessible(w.boxes[i]), configBoxLabel(i));
        g_signal_connect(w.boxes[i], "key-press-event", G_CALLBACK(enterIsOk), nullptr);
        gtk_grid_attach(GTK_GRID(options), w.boxes[i], 1, i, 1, 1);
    }
    g_object_unref(labels);  // the labels hold it now
    gtk_grid_attach(GTK_GRID(grid), options, 0, 1, 2, 1);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* ok = responseButton(w.dialog, "OK", GTK_RESPONSE_OK);
    gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), responseButton(w.dialog, "Cancel", GTK_RESPONSE_CANCEL), FALSE, FALSE, 0);
    gtk_widget_set_valign(buttons, GTK_ALIGN_END);
    gtk_grid_attach(GTK_GRID(grid), buttons, 2, 1, 1, 1);

    w.message = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(w.message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(w.message), 60);
    gtk_label_set_xalign(GTK_LABEL(w.message), 0);
    gtk_grid_attach(GTK_GRID(grid), w.message, 0, 2, 3, 1);

    // Right under the path, in a row of its own: why its picture does not
    // load, hidden while there is nothing to say.
    w.pictureNote = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(w.pictureNote), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(w.pictureNote), 40);
    gtk_label_set_xalign(GTK_LABEL(w.pictureNote), 0);
    gtk_grid_insert_next_to(GTK_GRID(grid), w.path, GTK_POS_BOTTOM);
    gtk_grid_attach_next_to(GTK_GRID(grid), w.pictureNote, w.path, GTK_POS_BOTTOM, 1, 1);

    gtk_widget_show_all(w.dialog);
    gtk_widget_hide(w.message);
    gtk_widget_hide(w.pictureNote);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(w.path);
    return w;
}

void showForm(const ConfigWidgets& w, const ConfigForm& form)
{
    gtk_entry_set_text(GTK_ENTRY(w.path), form.path.c_str());
    for (int i = 0; i < configBoxCount; i++)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.boxes[i]), form.boxes[i]);
}

ConfigForm readForm(const ConfigWidgets& w)
{
    ConfigForm form;
    form.path = gtk_entry_get_text(GTK_ENTRY(w.path));
    for (int i = 0; i < configBoxCount; i++)
        form.boxes[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.boxes[i]));
    return form;
}

void showMessage(const ConfigWidgets& w, const std::string& message)
{
    gtk_label_set_text(GTK_LABEL(w.message), message.c_str());
    gtk_widget_set_visible(w.message, !message.empty());
    if (!message.empty())
        std::fprintf(stderr, "marbleflow: %s\n", message.c_str());
}

// The path field's text changed, typed or chosen: the note under it tells
// whether its picture loads.
void notePictureRefusal(GtkEditable* path, gpointer note)
{
    const std::string refusal = pictureRefusal(gtk_entry_get_text(GTK_ENTRY(path)));
    gtk_label_set_text(GTK_LABEL(note), refusal.c_str());
    gtk_widget_set_visible(GTK_WIDGET(note), !refusal.empty());
}

gboolean isImageFile(const GtkFileFilterInfo* info, gpointer)
{
    return info->display_name && isImageFileName(info->display_name);
}

// "Select Image": the file chooser; the path field takes what it chose.
void selectImage(const ConfigWidgets& w)
{
    GtkWidget* chooser = gtk_file_chooser_dialog_new(nullptr, GTK_WINDOW(w.dialog), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                     "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                                     nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, imageFilterName);
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, isImageFile, nullptr, nullptr);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the floating reference

    gchar* chosen = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT)
        chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    gtk_widget_destroy(chooser);

    std::string message;
    const std::string path = takeChosenFile(gtk_entry_get_text(GTK_ENTRY(w.path)), chosen, message);
    g_free(chosen);
    gtk_entry_set_text(GTK_ENTRY(w.path), path.c_str());
    showMessage(w, message);
}

}  // namespace

int runConfigDialog(uint32_t parent)
{
    if (!startGtk())
        return -1;
    GdkWindow* parentWindow = foreignWindow(parent);
    const ConfigWidgets w = buildConfigDialog();
    // Held until the end: the dialog's window may be destroyed from outside.
    g_object_ref(w.dialog);
    standAbove(w.dialog, parentWindow);
    showForm(w, formFromSettings());
    // Only what the user types or chooses is judged: the stored path may name
    // a disk that is not there now, and a fresh account's "None" no picture.
    g_signal_connect(w.path, "changed", G_CALLBACK(notePictureRefusal), w.pictureNote);
    for (;;) {
        const int response = gtk_dialog_run(GTK_DIALOG(w.dialog));
        if (response == selectImageResponse) {
            selectImage(w);
            continue;
        }
        if (response != GTK_RESPONSE_OK)
            break;  // Cancel, Escape, the close button
        const FormOutcome outcome = confirmForm(readForm(w));
        if (outcome.close)
            break;
        showMessage(w, outcome.message);
    }
    gtk_widget_destroy(w.dialog);
    g_object_unref(w.dialog);
    if (parentWindow)
        g_object_unref(parentWindow);
    stopGtk();
    return 0;
}

int runPasswordMessage(uint32_t parent)
{
    if (!startGtk())
        return -1;
    GdkWindow* parentWindow = foreignWindow(parent);
    GtkWidget* message = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                                "Sorry, this screensaver doesn't implement passwords.");
    gtk_window_set_title(GTK_WINDOW(message), windowTitle);
    g_object_ref(message);
    standAbove(message, parentWindow);
    gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
    g_object_unref(message);
    if (parentWindow)
        g_object_unref(parentWindow);
    stopGtk();
    return 0;
}
