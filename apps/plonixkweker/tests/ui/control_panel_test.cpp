// The control panel in the main window's MDI area: its labels and lights,
// the module routines that restore a minimised panel, the label clicks,
// the double click, the painted lights; and a picture of the main window
// with the panel (PLONIX_CONTROL_PANEL_PNG names the file).

#include "apps/plonixkweker/control_panel.h"
#include "apps/plonixkweker/main_window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the control panel through its free routines and through hand-made mouse events, then
// reads back its lights, geometry, minimised state and painted pixels. The fixture puts a new
// panel into a visible MDI area of 800 by 700 for each test and records the sounds asked for. The
// panel goes when the area goes, and the routines then find no panel. They take no panel argument,
// so a test has to show the panel before it switches a light. The picture test at the end does the
// same on a real main window.
class ControlPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player keeps a pointer to this fixture, so TearDown has to replace it before the
        // fixture goes.
        SetSoundPlayer([this](const QString &file) { m_played.append(file); });
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(800, 700);
        m_area->show();
        m_panel = ShowControlPanel(m_area.get());
        // A fatal failure here keeps the test body from running, so the tests use m_panel without
        // checking it again.
        ASSERT_NE(m_panel, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The area goes first and its pending events are handled while the recorder is still
        // installed, so a sound asked for on the way out still finds m_played.
        m_area.reset();
        QApplication::processEvents();
        SetSoundPlayer({});
    }
    // Sends both events straight to the widget, so the click has been handled when this returns.
    // The press names the left button as held; the release names none, as Qt reports a button that
    // has just gone up.
    void Click(QWidget *widget)
    {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    QColor Centre(TdsLed *led)
    {
        // Below right of the middle: inside the light, away from its
        // highlight and its smoothed edge.
        const QImage image = led->grab().toImage();
        // A light of 10 by 10 is read at pixel (6, 6). Going through rgb() gives an opaque 8-bit
        // colour that compares equal to a plain QColor(r, g, b).
        return QColor(image.pixelColor(image.width() / 2 + 1, image.height() / 2 + 1).rgb());
    }

    std::unique_ptr<QMdiArea> m_area;
    // Not owned: it dangles as soon as m_area is reset.
    TfrmControlePaneel *m_panel = nullptr;
    QStringList m_played;
};

TEST_F(ControlPanelTest, LabelsAndLightsAsTheyStart)
{
    EXPECT_EQ(ShowControlPanel(m_area.get()), m_panel); // one panel only
    EXPECT_EQ(ControlPanel(), m_panel);
    EXPECT_EQ(m_panel->SubWindow()->windowTitle(), u"Controlepaneel"_s);
    struct Row {
        QLabel *label;
        const char *caption;
        int top;
        int light;
    };
    // The captions step down by 25 pixels, from 8 to 108, but the light numbers do not follow that
    // order: the second row belongs to light 4. Each light sits 2 pixels below the top of its
    // label and ends left of the label's start at 21.
    for (const Row &row : { Row { m_panel->lblEABResponse, "EAB-response", 8, 0 },
             Row { m_panel->lblEABFout, "EAB-fout", 33, 4 },
             Row { m_panel->lblBerichten, "Berichten", 58, 1 },
             Row { m_panel->lblFotoBerichten, "Fotoberichten", 83, 2 },
             Row { m_panel->lblFlorecomOrder, "Florecom", 108, 3 } }) {
        EXPECT_EQ(row.label->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.label->geometry().topLeft(), QPoint(21, row.top));
        EXPECT_TRUE(row.label->isVisible());
        EXPECT_EQ(m_panel->Light(row.light)->geometry(), QRect(5, row.top + 2, 10, 10))
            << row.caption;
    }
    EXPECT_FALSE(m_panel->lblCommUit->isVisible());
    EXPECT_FALSE(m_panel->lblVerzendMapFout->isVisible());
    EXPECT_GE(m_panel->height(), 500);
    EXPECT_LE(m_panel->width(), 140);
    EXPECT_GE(m_panel->width(), 90);
    // Top right of the area.
    EXPECT_EQ(m_panel->SubWindow()->geometry().right(), m_area->viewport()->width() - 1);
    EXPECT_EQ(m_panel->SubWindow()->y(), 0);

    // Light 0 counts as lit and is green, while light 1 shows the same green until it is switched
    // on and turns red. Green alone therefore does not tell whether a light is on.
    EXPECT_TRUE(m_panel->GetLight(0));
    EXPECT_EQ(Centre(m_panel->Light(0)), QColor(0, 128, 0));
    EXPECT_EQ(Centre(m_panel->Light(1)), QColor(0, 128, 0));
    SetControlLight(1, true);
    EXPECT_EQ(Centre(m_panel->Light(1)), QColor(255, 0, 0));
}

TEST_F(ControlPanelTest, MinimisedPanelReturnsWhenALitLightGoesOff)
{
    // Lit before the panel is minimised, so that switching it off later is a real change and not a
    // repeat of its state.
    SetControlLight(2, true);
    m_panel->Minimise();
    QApplication::processEvents();
    ASSERT_TRUE(m_panel->IsMinimised());
    SetControlLight(1, true); // on: stays minimised
    EXPECT_TRUE(m_panel->IsMinimised());
    EXPECT_TRUE(m_panel->GetLight(1));
    SetControlLight(2, false);
    EXPECT_FALSE(m_panel->IsMinimised());
    EXPECT_FALSE(m_panel->GetLight(2));
}

TEST_F(ControlPanelTest, NewColourOfTheLitFirstLightRestores)
{
    m_panel->Minimise();
    QApplication::processEvents();
    // Light 0 is lit and green from the start, so this call changes nothing and must leave the
    // panel minimised. Only the orange below is a new colour.
    SetControlLightColour(0, kColourGreen, kColourGreen); // the same colour
    EXPECT_TRUE(m_panel->IsMinimised());
    SetControlLightColour(0, kColourOrange, kColourOrange);
    EXPECT_FALSE(m_panel->IsMinimised());
    EXPECT_EQ(m_panel->GetLightColours(0), std::make_pair(kColourOrange, kColourOrange));
    EXPECT_EQ(Centre(m_panel->Light(0)), QColor(0xFB, 0x7D, 0x00));
}

TEST_F(ControlPanelTest, DoubleClickMinimisesAndLabelClicksClearTheirLight)
{
    SetControlLight(3, true);
    SetControlLight(4, true);
    SetControlLight(1, true);
    EXPECT_TRUE(m_panel->MediaTimer->isActive());
    // The interval is in milliseconds: 900000 is 15 minutes.
    EXPECT_EQ(m_panel->MediaTimer->interval(), 900000);
    Click(m_panel->lblFlorecomOrder);
    EXPECT_FALSE(m_panel->GetLight(3));
    // Lights 4 and 1 are still on here, so the timer stops with light 3 and does not wait for the
    // others.
    EXPECT_FALSE(m_panel->MediaTimer->isActive());
    Click(m_panel->lblEABFout);
    EXPECT_FALSE(m_panel->GetLight(4));
    Click(m_panel->lblBerichten);
    // Unlike the two labels before it, this one leaves its light on when clicked.
    EXPECT_TRUE(m_panel->GetLight(1));
    EXPECT_EQ(m_panel->lblFlorecomOrder->cursor().shape(), Qt::PointingHandCursor);

    // The point (60, 300) lies well below the last label at 108, on the bare panel.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(60, 300),
        m_panel->mapToGlobal(QPointF(60, 300)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_panel, &doubleClick);
    QApplication::processEvents();
    EXPECT_TRUE(m_panel->IsMinimised());
}

TEST_F(ControlPanelTest, RoutinesDoNothingWithoutAPanel)
{
    m_area.reset();
    QApplication::processEvents();
    // Nothing is expected of the calls that follow except that they return: without a panel they
    // have nothing to change, and a null area is accepted.
    EXPECT_EQ(ControlPanel(), nullptr);
    SetControlLight(1, true);
    SetControlLightColour(0, kColourRed, kColourRed);
    PlaceControlPanel(nullptr);
}

TEST(ControlPanelPicture, MainWindowWithThePanel)
{
    TfrmMainPlonixKweker window;
    window.resize(1024, 700);
    window.show();
    TfrmControlePaneel *panel = ShowControlPanel(window.MdiArea());
    ASSERT_NE(panel, nullptr);
    SetControlLight(1, true);
    SetControlLight(3, false);
    SetControlLightColour(0, kColourOrange, kColourOrange);
    QApplication::processEvents();
    // Handling the events may have given the MDI area another size, so the panel is placed again
    // before the picture is taken.
    PlaceControlPanel(window.MdiArea());
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Without the variable the path is empty and no file is written; the test then only checks
    // that the window could be painted.
    const QByteArray path = qgetenv("PLONIX_CONTROL_PANEL_PNG");
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path)));
    }
}

} // namespace
