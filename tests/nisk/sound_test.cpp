/*
 * Checks sounds built from Lua description tables and played on a ridaz_mixer voice pool. It
 * covers the defaults and refused descriptions, and that a play only takes a free voice. It also
 * checks that no sound plays and nothing is logged with no voices or no mixer. Last, it checks
 * that a button plays its over and pressed sounds through the same pool. The fixture writes
 * beep.wav and installs a two-voice pool before each test.
 */
#include "nisk/sound.h"

#include <memory>

#include "support/asset_folder.h"
#include "audio/ridaz_mixer.h"
#include "nisk/element_button.h"
#include "ui_fixture.h"

namespace {

class sound_test : public ui_test {
  protected:
    void SetUp() override {
        ui_test::SetUp();
        assets.write_wav("beep.wav", 44100, 8000);
        pool = std::make_unique<ridaz_mixer>();
        pool->init(2);
        ui->values.set(mixer, pool.get());
    }
    // The description is wrapped as field s of an outer table. Afterwards only that table may be
    // on the stack.
    ref<nisk::sound> sound_from(const std::string& table) {
        ui->lua.push("{s = " + table + "}");
        ref<nisk::sound> made = nisk::generate_sound_from_table(ui->lua, "s");
        EXPECT_EQ(lua_gettop(ui->lua.get()), 1);
        lua_pop(ui->lua.get(), 1);
        return made;
    }
    asset_folder assets;
    std::unique_ptr<ridaz_mixer> pool;
};

TEST_F(sound_test, description_defaults_and_missing_tables) {
    const ref<nisk::sound> s = sound_from("{sample = 'beep.wav'}");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->sample);
    // The sample holds the 44100 samples written in SetUp. Rate 1, volume 0.1 and pan 0.5 are the
    // defaults.
    EXPECT_EQ(s->sample->data.size(), 44100u);
    EXPECT_EQ(s->rate, 1.0);
    EXPECT_EQ(s->volume, 0.1);
    EXPECT_EQ(s->pan, 0.5);
    EXPECT_FALSE(sound_from("5"));
    EXPECT_FALSE(sound_from("nil"));
}

TEST_F(sound_test, each_play_takes_a_free_voice_and_never_cuts_one) {
    const ref<nisk::sound> s = sound_from("{sample = 'beep.wav', volume = 1}");
    s->play();
    EXPECT_EQ(pool->count_voices_used(), 1);
    s->play();
    EXPECT_EQ(pool->count_voices_used(), 2);
    // The generations are recorded so it can be checked that the third play restarts neither busy
    // voice.
    const uint32_t generation0 = pool->get_voice(0)->get_generation();
    const uint32_t generation1 = pool->get_voice(1)->get_generation();
    ui->take_log();
    s->play();
    EXPECT_EQ(pool->count_voices_used(), 2);
    EXPECT_EQ(pool->get_voice(0)->get_generation(), generation0);
    EXPECT_EQ(pool->get_voice(1)->get_generation(), generation1);
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    // Both voices sound: the mix of one block is louder than silence.
    std::vector<short> block(2 * 1024, 0);
    for (int k = 0; k < 4; ++k) pool->mix_stereo_data(block.data(), 1024);
    EXPECT_GT(block[2 * 1023], 0);
}

TEST_F(sound_test, nothing_plays_without_sound_effects) {
    const ref<nisk::sound> s = sound_from("{sample = 'beep.wav'}");
    ui->take_log();
    ridaz_mixer no_voices;
    no_voices.init(0);
    // With zero voices or a null mixer, play does nothing and logs nothing.
    mixer = &no_voices;
    s->play();
    mixer = nullptr;
    s->play();
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
}

TEST_F(sound_test, button_plays_its_over_and_pressed_sounds) {
    pool->stop();
    pool = std::make_unique<ridaz_mixer>();
    // Twenty voices leave room, so a missing sound can't be blamed on a full pool.
    pool->init(20);
    mixer = pool.get();
    ui->run(
        "test_dt.add_element('b', 50, 50, {type = 'button', up_renderable = {type = 'none'},"
        " down_renderable = {type = 'none'}, over_renderable = {type = 'none'},"
        " over_sound = {sample = 'beep.wav'}, pressed_sound = {sample = 'beep.wav'},"
        " shortcut_key = 'RETURN'})");
    ui->update();
    // After the pointer moves onto the button, the next update plays the over sound on one voice.
    ui->move(10, 10);
    ui->update();
    EXPECT_EQ(pool->count_voices_used(), 1);
    ui->offer(sdl_button(true));
    ui->offer(sdl_button(false));
    // Pressing and releasing the mouse button plays the pressed sound on a second voice.
    EXPECT_EQ(pool->count_voices_used(), 2);
    ui->offer(sdl_key(true, SDLK_RETURN));
    ui->offer(sdl_key(false, SDLK_RETURN));
    // The RETURN shortcut leaves the count at 2, so it plays no sound here.
    EXPECT_EQ(pool->count_voices_used(), 2);
}

}  // namespace
