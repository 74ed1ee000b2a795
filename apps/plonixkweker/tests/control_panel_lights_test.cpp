// The status lights of the control panel without a window: their first
// states, the FlorEcom sound and its repetition, when a minimised panel comes
// back, the label clicks that clear the company's stored status, and the
// order-status light that has no data until the sales orders answer.

#include "apps/plonixkweker/control_panel_lights.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "masters/company.h"
#include "masters/system_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives TControlPanelLights callbacks that record the played paths and the timer switches, so that
// sound and repetition become lists to compare. Light 3 is the one with sound: a change from off
// to on plays the file and starts the repetition timer, and switching it off stops the timer.
// DecideControlLight and ControlLightColourRestores weigh a wanted change against the present
// lights and answer whether a minimised panel comes back. The label tests use a database fixture
// instead, because a click also clears flags stored for the company.
class ControlPanelLightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_sound = m_dir.filePath(QStringLiteral("florecom.wav"));
        QFile file(m_sound);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes are enough: the player is replaced by a recording callback, so it only
        // matters that the file exists.
        file.write("RIFF");
        file.close();
        // Reads m_setting at the moment of the call, so a test can change the sound setting after
        // SetUp.
        m_lights.soundFile = [this] { return m_setting; };
        m_lights.playSound = [this](const QString &played) { m_played.append(played); };
        m_lights.mediaTimerChanged = [this](bool enabled) { m_timerStates.append(enabled); };
        // Called once the callbacks are in place. It reports no timer change itself, or the exact
        // list in the repetition test would have an extra entry.
        m_lights.FormShow();
    }

    QTemporaryDir m_dir;
    QString m_sound;
    QString m_setting;
    QStringList m_played;
    QList<bool> m_timerStates;
    // Declared last and so destroyed first, while the lists its callbacks write to still exist.
    TControlPanelLights m_lights;
};

TEST_F(ControlPanelLightsTest, FirstStatesAndIndexesOutsideTheFive)
{
    EXPECT_TRUE(m_lights.GetLight(0));
    EXPECT_EQ(m_lights.GetLightColours(0).first, kColourGreen);
    for (int i = 1; i < kControlLightCount; ++i) {
        EXPECT_FALSE(m_lights.GetLight(i)) << i;
        EXPECT_EQ(m_lights.GetLightColours(i), std::make_pair(kColourRed, kColourGreen)) << i;
        // A light that is off shows the second colour of its pair: red and green give green here.
        EXPECT_EQ(m_lights.ShownColour(i), kColourGreen) << i;
    }
    // Index 5 is the first one past the last light. Writes to such an index are ignored, so
    // reading gives off and the neutral colour pair, not the 1 and 2 just passed.
    for (int index : { -1, 5, 99 }) {
        m_lights.SetLight(index, true);
        m_lights.SetLightColours(index, 1, 2);
        EXPECT_FALSE(m_lights.GetLight(index));
        EXPECT_EQ(m_lights.GetLightColours(index), std::make_pair(kColourBtnFace, kColourBtnFace));
    }
}

TEST_F(ControlPanelLightsTest, FlorecomLightPlaysOnceAndRepeatsWhileOn)
{
    m_setting = m_sound;
    m_lights.SetLight(3, true);
    // Setting a light to the state it already has is no change: no second sound and no second
    // timer notice.
    m_lights.SetLight(3, true);
    EXPECT_EQ(m_played, QStringList { m_sound });
    EXPECT_TRUE(m_lights.MediaTimerEnabled());
    // A tick of the repetition plays it again.
    m_lights.MediaTimerTimer();
    EXPECT_EQ(m_played.size(), 2);

    m_lights.SetLight(3, false);
    EXPECT_FALSE(m_lights.MediaTimerEnabled());
    // Off and on again counts as a new change, so this is the third sound after the first one and
    // the tick.
    m_lights.SetLight(3, true);
    EXPECT_EQ(m_played.size(), 3);
    EXPECT_EQ(m_timerStates, (QList<bool> { true, false, true }));

    // Another light makes no sound.
    m_lights.SetLight(1, true);
    EXPECT_EQ(m_played.size(), 3);
}

TEST_F(ControlPanelLightsTest, MissingOrEmptySoundPlaysNothingButTheTimerRuns)
{
    // An empty setting, a file that does not exist, and a directory, which exists but is no file.
    for (const QString &setting :
        { QString(), m_dir.filePath(QStringLiteral("weg.wav")), m_dir.path() }) {
        m_setting = setting;
        // Without switching off first, the second and third rounds would set a light that is
        // already on and would test nothing.
        m_lights.SetLight(3, false);
        m_lights.SetLight(3, true);
        EXPECT_TRUE(m_played.isEmpty()) << setting.toStdString();
        EXPECT_TRUE(m_lights.MediaTimerEnabled());
    }
}

// The first three flags are the situation, the last two the expected decision. The cases are
// filled by position, so a change in the field order changes their meaning.
struct LightCase {
    const char *name;
    bool litBefore;
    bool on;
    bool minimised;
    bool set;
    bool restore;
};

class ControlLightDecisionTest : public ::testing::TestWithParam<LightCase> { };

TEST_P(ControlLightDecisionTest, SetsAndRestores)
{
    const LightCase &c = GetParam();
    TControlPanelLights lights;
    lights.FormShow();
    lights.SetLight(2, c.litBefore);
    const TControlLightDecision decision = DecideControlLight(lights, 2, c.on, c.minimised);
    EXPECT_EQ(decision.setLight, c.set);
    EXPECT_EQ(decision.restorePanel, c.restore);
}

// The panel comes back only when a lit light goes off while minimised. Going on sets the light but
// leaves the panel minimised, and an unchanged state does neither. GoogleTest uses the names as
// test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ControlLightDecisionTest,
    ::testing::Values(LightCase { "OffWhileMinimisedRestores", true, false, true, true, true },
        LightCase { "OnWhileMinimisedStaysMinimised", false, true, true, true, false },
        LightCase { "OffWhileShown", true, false, false, true, false },
        LightCase { "SameStateDoesNothing", true, true, true, false, false },
        LightCase { "SameOffStateDoesNothing", false, false, true, false, false }),
    [](const auto &p) { return std::string(p.param.name); });

TEST(ControlLightColourTest, OnlyANewLitColourOfALitLightRestores)
{
    TControlPanelLights lights;
    lights.FormShow();
    // Light 0 starts lit in green, so orange is new. The question must not store the colour: if it
    // did, green would count as new in the next check.
    EXPECT_TRUE(ControlLightColourRestores(lights, 0, kColourOrange, true));
    EXPECT_FALSE(
        ControlLightColourRestores(lights, 0, kColourGreen, true)); // the same colour again
    EXPECT_FALSE(ControlLightColourRestores(lights, 0, kColourOrange, false)); // not minimised
    EXPECT_FALSE(ControlLightColourRestores(lights, 1, kColourOrange, true)); // not lit
}

TEST(OrderStatusLightTest, NoDataUntilASourceAnswers)
{
    // The source is shared by the whole program, so it is emptied before the first check and again
    // after use, to keep it out of other tests.
    SetOrderStatusLightSource({});
    EXPECT_FALSE(GetOrderStatusLight().has_value());
    SetOrderStatusLightSource([] { return 1; });
    EXPECT_EQ(GetOrderStatusLight(), 1);
    SetOrderStatusLightSource({});
    EXPECT_EQ(OrderStatusLightColour(0), kColourGreen);
    EXPECT_EQ(OrderStatusLightColour(1), kColourOrange);
    EXPECT_EQ(OrderStatusLightColour(2), kColourRed);
}

class ControlPanelLabelTest : public admin_test::AdminDataTest { };

TEST_F(ControlPanelLabelTest, ClickClearsTheLightAndBothPlacesOfTheCompanysFlag)
{
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 3, u"Kwekerij"_s } });
    // Both flags are set in both places, so a click that clears the wrong flag or just one place
    // is noticed.
    for (int flag : { 0, 3 }) {
        SetCommunicationStatusFlag(nullptr, u"001"_s, flag, true, true, true);
    }
    TControlPanelLights lights;
    lights.playSound = [](const QString &) {};
    lights.FormShow();
    lights.SetLight(3, true);
    lights.SetLight(4, true);

    // Label 3 belongs to stored flag 3, but label 4 belongs to flag 0, so the label number cannot
    // simply be used as the flag number.
    lights.LabelClicked(3);
    EXPECT_FALSE(lights.GetLight(3));
    EXPECT_FALSE(lights.MediaTimerEnabled());
    // The last two arguments choose which stored place is read: this line reads one, the next line
    // the other.
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, true, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, false, true));
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, u"001"_s, 0, true, false));
    EXPECT_TRUE(lights.GetLight(4));

    lights.LabelClicked(4);
    EXPECT_FALSE(lights.GetLight(4));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 0, true, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 0, false, true));

    // The other labels leave everything as it is.
    lights.SetLight(1, true);
    lights.LabelClicked(1);
    EXPECT_TRUE(lights.GetLight(1));
}

TEST_F(ControlPanelLabelTest, SoundFileOfTheSystemSettings)
{
    // No settings record, a blank setting and a Windows path all give none.
    EXPECT_EQ(ControlPanelSoundFile(), QString());
    const QString sound = m_dir.Root() + QStringLiteral("/Geluid/Bel.wav");
    QDir().mkpath(m_dir.Root() + QStringLiteral("/Geluid"));
    QFile file(sound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Makes sure there is a settings record to write to, without adding a second one.
    if (OpenTable(u"INSTEL"_s)->IsEmpty()) {
        AddRecord(u"INSTEL"_s, {});
    }
    SetSystemSetting(nullptr, 131, u"C:\\Geluid\\bel.wav"_s);
    EXPECT_EQ(ControlPanelSoundFile(), QString());
    // Both the folder and the file name differ in case from the disk. The answer must be the
    // spelling on disk, not the stored text.
    SetSystemSetting(nullptr, 131, m_dir.Root() + QStringLiteral("/geluid/BEL.WAV"));
    // Found without regard to case, as the Windows installation named it.
    EXPECT_EQ(ControlPanelSoundFile(), sound);
}

} // namespace
