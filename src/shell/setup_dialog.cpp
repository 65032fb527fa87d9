/*
 * Builds the setup frame: a panel with a notebook of three pages, a Play button and a release
 * label, stacked in one vertical sizer. The constructor lists the video modes first, and each page
 * builder fills the member control pointers from choices_from_options of the global options.
 * read_controls reads those same controls back, and saveOptions applies the result to the options
 * and saves them. Play and closing the window both save and destroy the frame; closing also sets
 * quit_flag.
 */
#include "shell/setup_dialog.h"

#include "shell/globals.h"
#include "shell/options.h"
#include "shell/show_in_folder.h"

namespace starter {

namespace {

// Shown as static text under the Play row.
constexpr const char* release_label = "Ossaway release 2002";

// wxWidgets 3.2 rejects alignment bits that cannot act in a box sizer's own direction
// (vertical alignment in a vertical sizer, alignment together with wxEXPAND); those bits
// did nothing, so the flags below keep only the ones that act.
constexpr int heading_flags = wxRIGHT | wxTOP | wxBOTTOM;
// Space in pixels on a heading's right, top and bottom sides.
constexpr int heading_border = 20;
// The inner sizer is the outer sizer's only item, so any positive proportion gives it all the
// spare height.
constexpr int page_proportion = 220;

// A wide heading gets a fixed 280x20 size; the others take their text's size.
void add_heading(wxSizer* sizer, wxWindow* parent, const char* text, bool wide) {
    wxSize size = wide ? wxSize(280, 20) : wxDefaultSize;
    sizer->Add(new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, size), 0, heading_flags,
               heading_border);
}

// wxEXPAND in a vertical sizer stretches the box across the column's width.
wxCheckBox* add_check(wxSizer* sizer, wxWindow* parent, const char* label, bool value) {
    wxCheckBox* box = new wxCheckBox(parent, wxID_ANY, label);
    box->SetValue(value);
    sizer->Add(box, 0, wxEXPAND);
    return box;
}

// The 0 to 100 range matches volume_to_slider and slider_to_volume.
wxSlider* add_slider(wxSizer* sizer, wxWindow* parent, int value) {
    wxSlider* slider = new wxSlider(parent, wxID_ANY, value, 0, 100, wxDefaultPosition,
                                    wxDefaultSize, wxSL_HORIZONTAL);
    sizer->Add(slider, 0, wxEXPAND);
    return slider;
}

// The page's controls in one vertical sizer, the only item of the page's outer sizer.
void set_page_sizer(wxPanel* page, wxSizer* inner, int flags, int border) {
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(inner, page_proportion, flags, border);
    page->SetSizer(outer);
}

}  // namespace

setoptions::setoptions()
    : wxFrame(nullptr, wxID_ANY, "Ossaway - Setup Options", wxDefaultPosition, wxSize(400, 500),
              wxDEFAULT_FRAME_STYLE) {
    // Listed once and kept, because the mode choice, choices_from_options and apply_choices all
    // index this same vector.
    modes = list_video_modes();
    wxPanel* main_panel = new wxPanel(this, wxID_ANY);
    wxNotebook* book = new wxNotebook(main_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    book->AddPage(build_options_page(book), "Options", false);
    book->AddPage(build_tweaks_page(book), "Tweaks", false);
    book->AddPage(build_saved_games_page(book), "Saved Games", false);

    wxButton* play_button = new wxButton(main_panel, id_play, "Play");
    wxStaticText* release_text = new wxStaticText(main_panel, wxID_ANY, release_label);
    wxBoxSizer* main_sizer = new wxBoxSizer(wxVERTICAL);
    // Spare height is shared 380:80:20; for example, 480 spare pixels give the notebook 380, the
    // Play row 80 and the label row 20.
    main_sizer->Add(book, 380, wxEXPAND | wxALL, 10);
    wxBoxSizer* play_row = new wxBoxSizer(wxHORIZONTAL);
    play_row->Add(play_button, 0);
    main_sizer->Add(play_row, 80, wxALIGN_CENTER_HORIZONTAL | wxTOP, 20);
    wxBoxSizer* release_row = new wxBoxSizer(wxHORIZONTAL);
    release_row->Add(release_text, 0);
    main_sizer->Add(release_row, 20, wxALIGN_CENTER_HORIZONTAL);
    main_panel->SetSizer(main_sizer);

    // The buttons' events rise from the panel to the frame and are told apart by ids 1 and 2. The
    // close handler takes both the close box and Close(true).
    Bind(wxEVT_BUTTON, &setoptions::OnPlay, this, id_play);
    Bind(wxEVT_BUTTON, &setoptions::OnShowSaveFolder, this, id_show_folder);
    Bind(wxEVT_CLOSE_WINDOW, &setoptions::OnClose, this);
    Centre(wxBOTH);
}

wxPanel* setoptions::build_options_page(wxNotebook* book) {
    // Each page reads the choices afresh from *options, which must be set before the frame is
    // built.
    const setup_choices c = choices_from_options(*options, modes);
    wxPanel* page = new wxPanel(book, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    add_heading(sizer, page, "Video Settings", true);
    video_mode_choice = new wxChoice(page, wxID_ANY);
    for (const std::string& mode : modes) video_mode_choice->Append(mode);
    // Shown so the player sees why the list is empty; it maps to no mode.
    if (modes.empty()) video_mode_choice->Append(no_video_modes_text);
    // -1 (the saved size is not in the list) leaves nothing selected, so read_controls yields -1
    // and apply_choices keeps screen_res.
    if (c.video_mode >= 0) video_mode_choice->SetSelection(c.video_mode);
    sizer->Add(video_mode_choice, 0, wxEXPAND);
    fullscreen_check = add_check(sizer, page, "Full Screen", c.fullscreen);
    add_heading(sizer, page, "Audio Settings", false);
    music_check = add_check(sizer, page, "Play Music", c.music);
    music_slider = add_slider(sizer, page, c.music_slider);
    sound_check = add_check(sizer, page, "Play Sound Effects", c.sound);
    sound_slider = add_slider(sizer, page, c.sound_slider);
    set_page_sizer(page, sizer, wxALIGN_CENTER_HORIZONTAL, 0);
    return page;
}

wxPanel* setoptions::build_tweaks_page(wxNotebook* book) {
    const setup_choices c = choices_from_options(*options, modes);
    wxPanel* page = new wxPanel(book, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    add_heading(sizer, page, "Compatibility Options", true);
    noshadows_check =
        add_check(sizer, page, "Disable Shadows (pick if game runs slowly)", c.noshadows);
    add_heading(sizer, page, "Control Options", false);
    keyboard_choice = new wxChoice(page, wxID_ANY);
    keyboard_choice->Append("QWERTY Keyboard (default)");
    keyboard_choice->Append("AZERTY Keyboard");
    // Index 0 or 1 follows the order of the two Append calls above.
    keyboard_choice->SetSelection(c.keyboard);
    sizer->Add(keyboard_choice, 0, wxEXPAND);
    disable_mouse_movement_check =
        add_check(sizer, page, "Disable Mouse Movement", c.disable_mouse_movement);
    disable_key_toggle_check =
        add_check(sizer, page, "Hold Key (vs. Toggle Key) to Draw", c.disable_key_toggle);
    enable_quickdraw_check =
        add_check(sizer, page, "Quickdraw on Key Down (vs. Key Up)", c.enable_quickdraw);
    add_heading(sizer, page, "Accessibility Options", false);
    player_invincible_check =
        add_check(sizer, page, "Player Invincible (experimental feature)", c.player_invincible);
    set_page_sizer(page, sizer, wxALIGN_CENTER_HORIZONTAL, 0);
    return page;
}

wxPanel* setoptions::build_saved_games_page(wxNotebook* book) {
    wxPanel* page = new wxPanel(book, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    add_heading(sizer, page, "Saved Game Files", false);
    sizer->Add(new wxButton(page, id_show_folder, "Show In Folder..."), 0, 0, 0);
    sizer->Add(new wxStaticText(page, wxID_ANY, wxString::FromUTF8(get_user_folder())), 0,
               wxRIGHT | wxTOP, 10);
    set_page_sizer(page, sizer, wxLEFT, 40);
    return page;
}

setup_choices setoptions::read_controls() const {
    setup_choices c;
    const int selected = video_mode_choice->GetSelection();
    // wxNOT_FOUND becomes -1, which apply_choices treats as no change.
    c.video_mode = selected == wxNOT_FOUND ? -1 : selected;
    c.fullscreen = fullscreen_check->GetValue();
    c.music = music_check->GetValue();
    c.music_slider = music_slider->GetValue();
    c.sound = sound_check->GetValue();
    c.sound_slider = sound_slider->GetValue();
    c.noshadows = noshadows_check->GetValue();
    // Any selection other than 1, including none, counts as QWERTY.
    c.keyboard = keyboard_choice->GetSelection() == 1 ? 1 : 0;
    c.disable_mouse_movement = disable_mouse_movement_check->GetValue();
    c.disable_key_toggle = disable_key_toggle_check->GetValue();
    c.enable_quickdraw = enable_quickdraw_check->GetValue();
    c.player_invincible = player_invincible_check->GetValue();
    return c;
}

void setoptions::saveOptions() {
    apply_choices(read_controls(), modes, *options);
    options->save();
}

void setoptions::OnPlay(wxCommandEvent&) {
    saveOptions();
    // Once the last top-level window is destroyed, the toolkit's loop ends and wxEntry returns to
    // start-up.
    Destroy();
}

// The close event is never vetoed; the handler destroys the frame itself and then sets quit_flag
// so that start-up stops.
void setoptions::OnClose(wxCloseEvent&) {
    saveOptions();
    Destroy();
    quit_flag = true;
}

void setoptions::OnShowSaveFolder(wxCommandEvent&) {
    show_in_folder(get_user_folder());
}

}  // namespace starter
