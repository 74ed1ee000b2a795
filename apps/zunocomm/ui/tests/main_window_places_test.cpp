#include "apps/zunocomm/ui/tests/main_window_fixture.h"

#include "apps/zunocomm/ui/company_choice_window.h"
#include "apps/zunocomm/ui/settings_window.h"

#include <QMdiArea>
#include <QScreen>

namespace zunocomm_ui_test {

namespace {

void WriteIniLines(const QString &lines)
{
    QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(lines.toUtf8());
}

}  // namespace

// Closed and opened again, the window is where it was: the frame that the
// settings file keeps is the frame it opens with, start after start.
TEST_F(ZunoCommMainWindowTest, TheWindowOpensWhereItWasClosed)
{
    Prepare(u"1"_s, true, true);
    QPoint closedAt;
    for (int start = 0; start < 4; ++start) {
        TfrmMainZunoComm &window = Make({u"/supervisor"_s});
        ASSERT_TRUE(window.Startup());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (start == 0) {
            window.resize(500, 300);
            window.move(window.screen()->availableGeometry().topLeft() + QPoint(40, 30));
            closedAt = window.pos();
        } else {
            EXPECT_EQ(window.pos(), closedAt) << "start " << start;
            EXPECT_EQ(window.size(), QSize(500, 300)) << "start " << start;
        }
        ASSERT_TRUE(window.close());
        m_window.reset();
    }
}

TEST_F(ZunoCommMainWindowTest, AStoredPlaceOutsideTheScreenOpensInsideTheWorkArea)
{
    Prepare(u"1"_s, true, true);
    WriteIniLines(u"[MainWindow]\nLeft=-4000\nTop=-3000\nWidth=400\nHeight=250\n"_s);
    TfrmMainZunoComm &window = Make({u"/supervisor"_s});
    ASSERT_TRUE(window.Startup());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.size(), QSize(400, 250));
}

// Without a company every command says what to do first, and the company
// choice opens whole, not as a stub.
TEST_F(ZunoCommMainWindowTest, WithoutACompanyTheCommandsSayWhatToDoFirst)
{
    const QString noCompany = u"Er is nog geen bedrijf ingevoerd. Voer eerst een bedrijf in met 'Instellingen' - "
                              u"'Bedrijfsgegevens' en kies het daarna met 'Programma' - 'Kies Bedrijf'."_s;
    {
        // A new data directory: no company to choose; the company window opens.
        Prepare(QString(), false, false);
        TfrmMainZunoComm &window = Make();
        ASSERT_TRUE(window.Startup());
        EXPECT_TRUE(m_interaction->MessageTexts().contains(noCompany));
        EXPECT_EQ(window.CompanyChoiceWindow(), nullptr);
        EXPECT_NE(FindChildWindow<TBdrMut>(&window, 3, false), nullptr);
        m_interaction->Clear();
        EXPECT_EQ(window.CommunicatieInstellingen1Click(), nullptr);
        EXPECT_TRUE(m_interaction->MessageTexts().contains(noCompany));
        m_window.reset();
    }
    m_interaction->Clear();
    Prepare(QString(), true, false);
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TAlgChldVen *choice = window.CompanyChoiceWindow();
    ASSERT_NE(choice, nullptr);
    QWidget *frame = choice->parentWidget() ? choice->parentWidget() : choice;
    QCoreApplication::processEvents();
    // Whole: as large as its fields and buttons need.
    EXPECT_GE(frame->width(), frame->sizeHint().width());
    EXPECT_GE(frame->height(), frame->sizeHint().height());
    EXPECT_TRUE(QRect(QPoint(0, 0), window.MdiArea()->viewport()->size()).contains(frame->geometry()));
    EXPECT_EQ(window.CommunicatieInstellingen1Click(), nullptr);
    EXPECT_TRUE(m_interaction->MessageTexts().contains(
        u"Er is nog geen bedrijf gekozen. Kies eerst een bedrijf met 'Programma' - 'Kies Bedrijf'."_s));
}

// A company entered but without communication settings (a new company has
// none): the program stays, says what is missing and opens the settings
// window, at this start and at the next one, with the communication paused.
TEST_F(ZunoCommMainWindowTest, ACompanyWithoutSettingsOpensTheSettingsWindowInsteadOfEndingTheProgram)
{
    const QString missing = u"Voor bedrijf 1 zijn nog geen communicatie-instellingen ingevoerd. Voer ze in en start "
                            u"daarna de automatische communicatie met 'Communicatie' - 'Communicatie Hervatten'."_s;
    Prepare(u"1"_s, true, false);
    for (int start = 0; start < 2; ++start) {
        m_interaction->Clear();
        TfrmMainZunoComm &window = Make({u"/supervisor"_s});
        ASSERT_TRUE(window.Startup());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << "start " << start;
        EXPECT_TRUE(m_interaction->MessageTexts().contains(missing)) << "start " << start;
        EXPECT_NE(FindChildWindow<TCInstMut>(&window, 1, false), nullptr) << "start " << start;
        EXPECT_TRUE(window.ActionNamed(u"Communicatie &Hervatten"_s)->isEnabled());
        EXPECT_FALSE(window.ActionNamed(u"Communicatie Onder&breken"_s)->isEnabled());
        ASSERT_TRUE(window.close());
        m_window.reset();
    }
}

}  // namespace zunocomm_ui_test
