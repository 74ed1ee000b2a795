// The auction-group window offscreen, on a data directory made from the
// default dictionary: a group belongs to a known auction and auction
// centre, is stored with the centre's key, and a group in use stays.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_group_window.h"
#include "masters/ui/master_code_window_classes.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

namespace {

using namespace masters_test;

class AuctionGroupWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") }, { 8, S("J") } });
        AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
        AddRecord(S("LOCATIE"), { { 1, S("VRM   ") }, { 2, S("M") }, { 3, S("Rhein Maas") } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ClearEditClassBindings();
        MastersTest::TearDown();
    }
    TVgrpMut *Open()
    {
        TAlgChldVen *window
            = OpenWorkerWindow<TVgrpMut>(&m_main, &m_main, 0, 0, TableIdVEILGRP, 0, QString(), QStringList(), 3, TOnChosen());
        return window != nullptr ? dynamic_cast<TVgrpMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TVgrpMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QMdiArea m_main;
};

TEST_F(AuctionGroupWindowTest, AGroupNeedsAKnownAuctionAndCentreAndIsStoredWithTheCentreKey)
{
    TVgrpMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 1, S("XX")));
    EXPECT_EQ(worker->GetFieldDescription(1), QString());
    ASSERT_TRUE(Accepted(worker, 1, S("FH")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("FloraHolland"));
    // A centre of another auction is no centre of this one.
    EXPECT_FALSE(Accepted(worker, 5, S("M")));
    EXPECT_EQ(worker->GetFieldDescription(5), QString());
    ASSERT_TRUE(Accepted(worker, 5, S("N")));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Naaldwijk"));
    EXPECT_FALSE(Accepted(worker, 2, QString()));
    ASSERT_TRUE(Accepted(worker, 2, S("030")));
    EXPECT_EQ(worker->GetFieldDescription(2), S("(nieuwe veilgroep)"));
    EXPECT_FALSE(Accepted(worker, 3, QString())); // the description is mandatory
    ASSERT_TRUE(Accepted(worker, 3, S("Rozen")));
    worker->Save();
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 1), S("FH    "));
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 2), S("030"));
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 3).trimmed(), S("Rozen"));
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 5), S("N"));
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 6), S("FH    N"));
}

TEST_F(AuctionGroupWindowTest, AnExistingGroupIsLoadedByItsCentreAndAGroupInUseIsNotDeleted)
{
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("030") }, { 3, S("Rozen N") }, { 5, S("N") }, { 6, S("FH    N") } });
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("030") }, { 3, S("Rozen R") }, { 5, S("R") }, { 6, S("FH    R") } });
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("031") }, { 3, S("Tulpen") }, { 5, S("N") }, { 6, S("FH    N") } });
    TVgrpMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("FH")));
    ASSERT_TRUE(Accepted(worker, 5, S("N")));
    ASSERT_TRUE(Accepted(worker, 2, S("030")));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Rozen N"));
    EXPECT_EQ(worker->GetFieldDescription(1), S("FloraHolland"));
    EXPECT_EQ(worker->GetFieldDescription(2), QString());

    if (!QFileInfo::exists(DataDirectory + S("PROD.DBF"))) {
        GTEST_SKIP() << "no product table in this data directory";
    }
    // Products carry the group code; a product of group 030 keeps it.
    AddRecord(S("PROD"), { { 1, S("P1") }, { 56, S("030") } });
    EXPECT_FALSE(worker->MayDelete());
    ASSERT_TRUE(Accepted(worker, 2, S("031")));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Tulpen"));
    EXPECT_TRUE(worker->MayDelete());
}

TEST_F(AuctionGroupWindowTest, OpenedForOneGroupThroughTheRegistry)
{
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("031") }, { 3, S("Tulpen") }, { 5, S("N") }, { 6, S("FH    N") } });
    BindMasterCodeWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(S("TVgrpMut"))));
    TAlgChldVen *window
        = OpenEditClassWindow(&m_main, &m_main, TableIdVEILGRP, 0, 0, { S("FH    "), S("N"), S("031") }, 3, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TVgrpMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Tulpen"));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Naaldwijk"));
    EXPECT_FALSE(worker->FieldSearch(2, 1));
}

} // namespace
