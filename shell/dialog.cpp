// The configuration dialog and the password message in GTK: widgets only; what
// they mean is decided in config_form.
#include "shell/dialog.h"

#include "platform/platform.h"
#include "shell/config_form.h"
#include "shell/icon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const windowTitle = "Marbleflow Screensaver";

// Responses of the dialog besides GTK's own OK and Cancel.
constexpr int selectImageResponse = 1;

// The live preview's size at the least.
constexpr int previewWidth = 320;
constexpr int previewHeight = 240;
// How long the preview waits for the values to settle before it restarts.
constexpr guint previewSettleMs = 150;

// The widgets of the configuration dialog that hold or show something.
struct ConfigWidgets {
    GtkWidget* dialog;
    GtkWidget* path;
    GtkWidget* boxes[configBoxCount];
    GtkWidget* rate;  // the frame-rate slider, in passes a second
    GtkWidget* preview;
    GtkWidget* message;
    GtkWidget* pictureNote;  // under the path: why its picture does not load
};

// The live preview: the display mode run as our child in the preview area's
// window, with the dialog's values as they stand. A child rather than the
// engine in this process: the engine is one process-wide state with its own
// timer and display, a crash in it leaves the dialog usable, and the display
// mode already draws into a window it is given and ends when that window goes.
struct Preview {
    const ConfigWidgets* widgets = nullptr;
    int pid = -1;             // the child running now, -1 for none
    std::vector<int> ending;  // children told to end, not yet reaped
    guint restartSource = 0;  // the pending restart, 0 for none
    int32_t shownDelay = 0;  // the delay the slider was set from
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

// The preview area paints nothing itself: the child draws on its window.
gboolean leavePreviewAlone(GtkWidget*, cairo_t*, gpointer)
{
    return TRUE;
}

GtkWidget* spacedGrid()
{
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    return grid;
}

// The path row on top with "Select Image" at its right; below it the live
// preview; below that each label with its box at its right, the boxes lined up
// with the path, and the frame-rate slider; OK and Cancel at the lower right;
// under all, a message line, hidden while empty. The boxes have a grid of
// their own so that Tab visits them all before OK and Cancel.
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

    // Under the path, the picture as the values stand.
    GtkWidget* previewLabel = leftLabel("Preview", labels);
    gtk_widget_set_valign(previewLabel, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), previewLabel, 0, 1, 1, 1);
    w.preview = gtk_drawing_area_new();
    gtk_widget_set_size_request(w.preview, previewWidth, previewHeight);
    gtk_widget_set_app_paintable(w.preview, TRUE);
    g_signal_connect(w.preview, "draw", G_CALLBACK(leavePreviewAlone), nullptr);
    gtk_grid_attach(GTK_GRID(grid), w.preview, 1, 1, 1, 1);

    GtkWidget* options = spacedGrid();
    for (int i = 0; i < configBoxCount; i++) {
        gtk_grid_attach(GTK_GRID(options), leftLabel(configBoxLabel(i), labels), 0, i, 1, 1);
        w.boxes[i] = gtk_check_button_new();
        // The label beside it names the box for a screen reader.
        atk_object_set_name(gtk_widget_get_accessible(w.boxes[i]), configBoxLabel(i));
        g_signal_connect(w.boxes[i], "key-press-event", G_CALLBACK(enterIsOk), nullptr);
        gtk_grid_attach(GTK_GRID(options), w.boxes[i], 1, i, 1, 1);
    }
    gtk_grid_attach(GTK_GRID(options), leftLabel("Frame rate", labels), 0, configBoxCount, 1, 1);
    w.rate = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, lowestFrameRate, highestFrameRate, 1);
    gtk_scale_set_digits(GTK_SCALE(w.rate), 0);
    gtk_scale_set_value_pos(GTK_SCALE(w.rate), GTK_POS_RIGHT);
    gtk_widget_set_hexpand(w.rate, TRUE);
    atk_object_set_name(gtk_widget_get_accessible(w.rate), "Frame rate");
    gtk_grid_attach(GTK_GRID(options), w.rate, 1, configBoxCount, 1, 1);
    g_object_unref(labels);  // the labels hold it now
    gtk_grid_attach(GTK_GRID(grid), options, 0, 2, 2, 1);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* ok = responseButton(w.dialog, "OK", GTK_RESPONSE_OK);
    gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), responseButton(w.dialog, "Cancel", GTK_RESPONSE_CANCEL), FALSE, FALSE, 0);
    gtk_widget_set_valign(buttons, GTK_ALIGN_END);
    gtk_grid_attach(GTK_GRID(grid), buttons, 2, 2, 1, 1);

    w.message = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(w.message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(w.message), 60);
    gtk_label_set_xalign(GTK_LABEL(w.message), 0);
    gtk_grid_attach(GTK_GRID(grid), w.message, 0, 3, 3, 1);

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

void showForm(const ConfigWidgets& w, Preview& preview, const ConfigForm& form)
{
    gtk_entry_set_text(GTK_ENTRY(w.path), form.path.c_str());
    for (int i = 0; i < configBoxCount; i++)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.boxes[i]), form.boxes[i]);
    preview.shownDelay = form.delay;
    gtk_range_set_value(GTK_RANGE(w.rate), frameRateOf(form.delay));
}

ConfigForm readForm(const ConfigWidgets& w, const Preview& preview)
{
    ConfigForm form;
    form.path = gtk_entry_get_text(GTK_ENTRY(w.path));
    for (int i = 0; i < configBoxCount; i++)
        form.boxes[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.boxes[i]));
    form.delay = delayAfterSlider(int(gtk_range_get_value(GTK_RANGE(w.rate)) + 0.5), preview.shownDelay);
    return form;
}

void showMessage(const ConfigWidgets& w, const std::string& message)
{
    gtk_label_set_text(GTK_LABEL(w.message), message.c_str());
    gtk_widget_set_visible(w.message, !message.empty());
    if (!message.empty())
        std::fprintf(stderr, "marbleflow: %s\n", message.c_str());
}

void onPreviewEnded(GPid pid, gint status, gpointer data)
{
    Preview& preview = *static_cast<Preview*>(data);
    g_spawn_close_pid(pid);
    const auto ended = std::find(preview.ending.begin(), preview.ending.end(), pid);
    if (ended != preview.ending.end()) {
        preview.ending.erase(ended);  // one we ended
        return;
    }
    preview.pid = -1;
    const std::string problem = childEndProblem(status);
    if (!problem.empty())
        showMessage(*preview.widgets, "The preview stopped: " + problem + ".");
}

// Ends the preview running now; it is reaped when it has ended.
void stopPreview(Preview& preview)
{
    if (preview.pid > 0) {
        endChildProgram(preview.pid);
        preview.ending.push_back(preview.pid);
    }
    preview.pid = -1;
}

gboolean restartPreview(gpointer data)
{
    Preview& preview = *static_cast<Preview*>(data);
    const ConfigWidgets& w = *preview.widgets;
    preview.restartSource = 0;
    stopPreview(preview);
    GdkWindow* area = gtk_widget_get_window(w.preview);
    if (!area || !gdk_window_ensure_native(area))
        return G_SOURCE_REMOVE;
    std::string failure;
    const uint32_t window = uint32_t(gdk_x11_window_get_xid(area));
    preview.pid = startChildProgram(previewArguments(executablePath(), window, readForm(w, preview)), failure);
    if (preview.pid < 0) {
        showMessage(w, "The preview could not start: " + failure + ".");
        return G_SOURCE_REMOVE;
    }
    g_child_watch_add(preview.pid, onPreviewEnded, &preview);
    return G_SOURCE_REMOVE;
}

// A value changed: the preview starts again once the values settle.
void schedulePreview(Preview& preview)
{
    if (preview.restartSource)
        g_source_remove(preview.restartSource);
    preview.restartSource = g_timeout_add(previewSettleMs, restartPreview, &preview);
}

void onValueChanged(GtkWidget*, gpointer data)
{
    schedulePreview(*static_cast<Preview*>(data));
}

void followValues(const ConfigWidgets& w, Preview& preview)
{
    g_signal_connect(w.path, "changed", G_CALLBACK(onValueChanged), &preview);
    for (GtkWidget* box : w.boxes)
        g_signal_connect(box, "toggled", G_CALLBACK(onValueChanged), &preview);
    g_signal_connect(w.rate, "value-changed", G_CALLBACK(onValueChanged), &preview);
}

// The preview ends with the dialog: asked to, then, if it does not, made to;
// reaped either way, so that nothing of ours outlives the dialog.
void endPreview(Preview& preview)
{
    if (preview.restartSource)
        g_source_remove(preview.restartSource);
    preview.restartSource = 0;
    stopPreview(preview);
    for (const bool now : {false, true}) {
        for (const int pid : preview.ending)
            endChildProgram(pid, now);
        const gint64 until = g_get_monotonic_time() + 3 * G_TIME_SPAN_SECOND;
        while (!preview.ending.empty() && g_get_monotonic_time() < until)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(10000);
        if (preview.ending.empty())
            return;
    }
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
    g_object_ref(w.preview);
    standAbove(w.dialog, parentWindow);
    Preview preview;
    preview.widgets = &w;
    showForm(w, preview, formFromSettings());
    followValues(w, preview);
    // Only what the user types or chooses is judged: the stored path may name
    // a disk that is not there now, and a fresh account's "None" no picture.
    g_signal_connect(w.path, "changed", G_CALLBACK(notePictureRefusal), w.pictureNote);
    restartPreview(&preview);
    for (;;) {
        const int response = gtk_dialog_run(GTK_DIALOG(w.dialog));
        if (response == selectImageResponse) {
            selectImage(w);
            continue;
        }
        if (response != GTK_RESPONSE_OK)
            break;  // Cancel, Escape, the close button
        const FormOutcome outcome = confirmForm(readForm(w, preview));
        if (outcome.close)
            break;
        showMessage(w, outcome.message);
    }
    endPreview(preview);
    gtk_widget_destroy(w.dialog);
    g_object_unref(w.preview);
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
