// The setup dialog shown before the game window opens: three notebook pages of settings,
// a folder button and "Play". Play saves the options and lets start-up go on; closing the
// window saves them as well and sets quit_flag. The controls belong to their parent
// windows, as wxWidgets arranges. Main thread, inside the toolkit's event loop.
#pragma once

#include <wx/notebook.h>
#include <wx/wx.h>

#include <string>
#include <vector>

#include "shell/setup_model.h"

namespace starter {

class setoptions : public wxFrame {
  public:
    static constexpr int id_play = 1;
    static constexpr int id_show_folder = 2;

    // Builds and centres the window; it is not shown yet. `options` must be set.
    setoptions();

    // Copies the controls into the options and saves them.
    void saveOptions();
    void OnPlay(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShowSaveFolder(wxCommandEvent& event);

    // The controls' state, for saveOptions and the tests.
    setup_choices read_controls() const;
    const std::vector<std::string>& video_modes() const { return modes; }

  private:
    wxPanel* build_options_page(wxNotebook* book);
    wxPanel* build_tweaks_page(wxNotebook* book);
    wxPanel* build_saved_games_page(wxNotebook* book);

    std::vector<std::string> modes;
    wxChoice* video_mode_choice = nullptr;
    wxCheckBox* fullscreen_check = nullptr;
    wxCheckBox* music_check = nullptr;
    wxSlider* music_slider = nullptr;
    wxCheckBox* sound_check = nullptr;
    wxSlider* sound_slider = nullptr;
    wxCheckBox* noshadows_check = nullptr;
    wxChoice* keyboard_choice = nullptr;
    wxCheckBox* disable_mouse_movement_check = nullptr;
    wxCheckBox* disable_key_toggle_check = nullptr;
    wxCheckBox* enable_quickdraw_check = nullptr;
    wxCheckBox* player_invincible_check = nullptr;
};

}  // namespace starter
