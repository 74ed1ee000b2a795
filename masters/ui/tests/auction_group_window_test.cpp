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

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Drives the auction-group window's worker as a user would: fields are typed and left one at a
// time, then the tests look at the descriptions, the loaded text or the stored record. The seeded
// auction FH has centre N, while centre M belongs to VRM, so a centre can be valid in itself and
// still wrong for the auction chosen. The centre is entered before the group code, because it
// decides which group record is meant.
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
        AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s }, { 8, u"J"_s } });
        AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        AddRecord(u"LOCATIE"_s, { { 1, u"VRM   "_s }, { 2, u"M"_s }, { 3, u"Rhein Maas"_s } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Plain processEvents does not carry out deleteLater here, so those events are sent
        // explicitly. Several rounds are run since one deletion can post further events.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // One test binds the window classes; clearing them here keeps that binding from reaching
        // the next test.
        ClearEditClassBindings();
        MastersTest::TearDown();
    }
    TVgrpMut *Open()
    {
        TAlgChldVen *window
            = OpenWorkerWindow<TVgrpMut>(&m_main, &m_main, 0, 0, TableIdVEILGRP, 0, QString(), QStringList(), 3, TOnChosen());
        return window != nullptr ? dynamic_cast<TVgrpMut *>(window->Werker) : nullptr;
    }
    // Accepted means the cursor moves on by exactly one position; staying on the field or jumping
    // further both count as refused. Positions follow the window's own order, so they are looked
    // up and not taken from the field number.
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
    EXPECT_FALSE(Accepted(worker, 1, u"XX"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), QString());
    ASSERT_TRUE(Accepted(worker, 1, u"FH"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"FloraHolland"_s);
    // A centre of another auction is no centre of this one.
    EXPECT_FALSE(Accepted(worker, 5, u"M"_s));
    EXPECT_EQ(worker->GetFieldDescription(5), QString());
    ASSERT_TRUE(Accepted(worker, 5, u"N"_s));
    EXPECT_EQ(worker->GetFieldDescription(5), u"Naaldwijk"_s);
    EXPECT_FALSE(Accepted(worker, 2, QString()));
    // No group 030 is stored yet, so the code is accepted as a new one and described as such.
    ASSERT_TRUE(Accepted(worker, 2, u"030"_s));
    EXPECT_EQ(worker->GetFieldDescription(2), u"(nieuwe veilgroep)"_s);
    EXPECT_FALSE(Accepted(worker, 3, QString())); // the description is mandatory
    ASSERT_TRUE(Accepted(worker, 3, u"Rozen"_s));
    worker->Save();
    // The typed FH is stored padded to six characters. Field 6 joins that padded code and the
    // centre: "FH    " and "N" give "FH    N".
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 1), u"FH    "_s);
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 2), u"030"_s);
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 3).trimmed(), u"Rozen"_s);
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 5), u"N"_s);
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 6), u"FH    N"_s);
}

TEST_F(AuctionGroupWindowTest, AnExistingGroupIsLoadedByItsCentreAndAGroupInUseIsNotDeleted)
{
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"030"_s }, { 3, u"Rozen N"_s }, { 5, u"N"_s }, { 6, u"FH    N"_s } });
    // Shares auction and code 030 with the record before it and differs only in the centre, so
    // loading "Rozen N" proves that field 5 takes part in the search.
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"030"_s }, { 3, u"Rozen R"_s }, { 5, u"R"_s }, { 6, u"FH    R"_s } });
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"031"_s }, { 3, u"Tulpen"_s }, { 5, u"N"_s }, { 6, u"FH    N"_s } });
    TVgrpMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"FH"_s));
    ASSERT_TRUE(Accepted(worker, 5, u"N"_s));
    ASSERT_TRUE(Accepted(worker, 2, u"030"_s));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Rozen N"_s);
    EXPECT_EQ(worker->GetFieldDescription(1), u"FloraHolland"_s);
    EXPECT_EQ(worker->GetFieldDescription(2), QString());

    // The default dictionary has the product table: without it the check
    // below would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(DataDirectory + u"PROD.DBF"_s)) << "no product table in this data directory";
    // Products carry the group code; a product of group 030 keeps it.
    AddRecord(u"PROD"_s, { { 1, u"P1"_s }, { 56, u"030"_s } });
    EXPECT_FALSE(worker->MayDelete());
    // Moving to 031 in the same window shows that the answer follows the loaded group: no product
    // carries 031.
    ASSERT_TRUE(Accepted(worker, 2, u"031"_s));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Tulpen"_s);
    EXPECT_TRUE(worker->MayDelete());
}

TEST_F(AuctionGroupWindowTest, OpenedForOneGroupThroughTheRegistry)
{
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"031"_s }, { 3, u"Tulpen"_s }, { 5, u"N"_s }, { 6, u"FH    N"_s } });
    BindMasterCodeWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(u"TVgrpMut"_s)));
    // The key runs auction, centre, group, which is the order of entry and not that of the field
    // numbers (1, 5, 2).
    TAlgChldVen *window
        = OpenEditClassWindow(&m_main, &m_main, TableIdVEILGRP, 0, 0, { u"FH    "_s, u"N"_s, u"031"_s }, 3, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TVgrpMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Tulpen"_s);
    EXPECT_EQ(worker->GetFieldDescription(5), u"Naaldwijk"_s);
    EXPECT_FALSE(worker->FieldSearch(2, 1));
}

} // namespace
