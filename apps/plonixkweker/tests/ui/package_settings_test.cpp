// The package settings window offscreen: the switches with their
// descriptions and ticks, and "Aan / Uit" on the selected row.

#include "apps/plonixkweker/package_settings.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "masters/package_switches.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Prepares package switch 2 as on, then drives the settings window over it and over switch 1. The
// test reads each result twice, from the stored setting and from the grid's model, so a click must
// change both. Rows count from 0, so switch 2 (F002) is row 1.
class PackageSettingsWindowTest : public admin_test::AdminDataTest {
protected:
    void SetUp() override
    {
        AdminDataTest::SetUp();
        // An empty table gets a blank record, so that there is a record to hold the switches.
        if (OpenTable(u"PAKKET"_s)->IsEmpty()) {
            AddRecord(u"PAKKET"_s, {});
        }
        SetPackageSetting(nullptr, 2, u"J"_s);
    }
};

TEST_F(PackageSettingsWindowTest, ListsAndTogglesTheSelectedSwitch)
{
    TfrmPakketInst window;
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), u"Pakketinstellingen"_s);
    QAbstractItemModel *model = window.grdMain->model();
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), u"Ingeschakeld?"_s);
    EXPECT_EQ(model->index(1, 0).data().toString(), u"F002"_s);
    EXPECT_EQ(model->index(1, 1).data().toString(), u"Tracking en tracing venster"_s);
    EXPECT_EQ(model->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(window.dxButton1->text(), u"Aan / Uit"_s);

    window.grdMain->setCurrentIndex(model->index(1, 0));
    window.dxButton1->click();
    EXPECT_EQ(GetPackageSetting(nullptr, 2).trimmed(), u"N"_s);
    EXPECT_EQ(model->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The toggle must leave the selection on its row; otherwise a second click would act on
    // another switch.
    EXPECT_EQ(window.grdMain->currentIndex().row(), 1);

    // The opposite direction: switch 1 starts unticked and must be stored as "J".
    window.grdMain->setCurrentIndex(model->index(0, 0));
    window.dxButton1->click();
    EXPECT_EQ(GetPackageSetting(nullptr, 1).trimmed(), u"J"_s);
    EXPECT_EQ(model->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(Shown().Shown().empty());
}

} // namespace
