// The VAT group window offscreen, on a data directory made from the default
// dictionary: a group's three VAT codes must exist, a new group starts
// empty, and the window is found through the edit-class registry.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/master_code_window_classes.h"
#include "masters/ui/vat_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Fills in, loads and saves VAT groups through a TBtwgMut worker. The fixture seeds the codes H, L
// and 0, against which fields 3 to 5 are checked. Open gives an empty window unless a mode and key
// are passed, and Accepted then types a value and leaves the field, which is also what loads a
// group once field 1 is left. The tests build on that order: the group number comes first, then
// the other fields, then the save, whose result is read back from BTWGRP.
class VatWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        AddRecord(u"BTWCODE"_s, { { 1, u"H"_s }, { 2, u"Hoog"_s }, { 3, u"21"_s } });
        AddRecord(u"BTWCODE"_s, { { 1, u"L"_s }, { 2, u"Laag"_s }, { 3, u"9"_s } });
        // This code has no description on purpose, so that a test can tell a known code without
        // text from an unknown one.
        AddRecord(u"BTWCODE"_s, { { 1, u"0"_s }, { 3, u"0"_s } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // One test binds window classes in the registry, which outlives the fixture. Clearing it
        // here also covers a test that an assertion ended early, and it comes after the windows
        // have gone.
        ClearEditClassBindings();
        MastersTest::TearDown();
    }
    TBtwgMut *Open(int openMode = 0, const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TBtwgMut>(
            &m_main, &m_main, 0, 0, TableIdBTWGRP, openMode, QString(), key, 3, TOnChosen());
        // A null result means either that no window opened or that it holds another kind of
        // worker.
        return window != nullptr ? dynamic_cast<TBtwgMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TBtwgMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        // Leaving a field forwards gives the next position when the value is accepted. Any other
        // position counts as refused, so the helper does not tell where the cursor went instead.
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QMdiArea m_main;
};

TEST_F(VatWindowTest, AGroupTakesOnlyKnownVatCodesAndIsStored)
{
    TBtwgMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // The group number is the key, so it may not be empty. An unknown number such as 1 is
    // accepted, though, and marked as a new group.
    EXPECT_FALSE(Accepted(worker, 1, QString()));
    ASSERT_TRUE(Accepted(worker, 1, u"1"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuwe groep)"_s);
    EXPECT_TRUE(Accepted(worker, 2, u"Binnenland"_s));

    const struct {
        int field;
        const char *code;
        bool accepted;
        const char *description;
    } cases[] = {
        { 3, "X", false, "" },    // not a VAT code
        { 3, "", false, "" },     // a group has three codes
        { 3, "H", true, "Hoog" },
        { 4, "l", false, "" },    // codes are case-sensitive keys
        { 4, "L", true, "Laag" },
        { 5, "0", true, "" },     // a code without description exists all the same
    };
    // The cases run on one worker and their order matters: the last one for each field is
    // accepted, which leaves H, L and 0 in fields 3, 4 and 5 for the save below. After a refusal
    // the description must be empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.code);
        EXPECT_EQ(Accepted(worker, c.field, QString::fromUtf8(c.code)), c.accepted);
        EXPECT_EQ(worker->GetFieldDescription(c.field), QString::fromUtf8(c.description));
    }
    worker->Save();
    EXPECT_EQ(StoredField(u"BTWGRP"_s, 1, 1).trimmed(), u"1"_s);
    EXPECT_EQ(StoredField(u"BTWGRP"_s, 1, 2).trimmed(), u"Binnenland"_s);
    EXPECT_EQ(StoredField(u"BTWGRP"_s, 1, 3).trimmed(), u"H"_s);
    EXPECT_EQ(StoredField(u"BTWGRP"_s, 1, 4).trimmed(), u"L"_s);
    EXPECT_EQ(StoredField(u"BTWGRP"_s, 1, 5).trimmed(), u"0"_s);
}

TEST_F(VatWindowTest, AnExistingGroupLoadsWithItsDescriptionsAndANewOneStartsEmpty)
{
    AddRecord(u"BTWGRP"_s, { { 1, u"1"_s }, { 2, u"Binnenland"_s }, { 3, u"H"_s }, { 4, u"L"_s }, { 5, u"0"_s } });
    TBtwgMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // Leaving field 1 with a number that exists loads the rest of the group. Its empty description
    // is what sets it apart from a new group.
    ASSERT_TRUE(Accepted(worker, 1, u"1"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Binnenland"_s);
    EXPECT_EQ(worker->GetFieldDescription(1), QString());
    EXPECT_EQ(worker->GetFieldDescription(3), u"Hoog"_s);
    EXPECT_EQ(worker->GetFieldDescription(4), u"Laag"_s);

    // Another group typed over the one shown takes over nothing of it.
    ASSERT_TRUE(Accepted(worker, 1, u"2"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuwe groep)"_s);
    for (int field : { 2, 3, 4, 5 }) {
        EXPECT_EQ(worker->GetFieldText(field).trimmed(), QString()) << field;
    }
    EXPECT_EQ(worker->GetFieldDescription(3), QString());
}

TEST_F(VatWindowTest, OpenedForOneGroupThroughTheRegistry)
{
    // The three code fields may all hold the same code, here 0.
    AddRecord(u"BTWGRP"_s, { { 1, u"2"_s }, { 2, u"Export"_s }, { 3, u"0"_s }, { 4, u"0"_s }, { 5, u"0"_s } });
    BindMasterCodeWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(u"TBtwgMut"_s)));
    // The key goes along with the call, so the group is loaded without field 1 being typed or
    // left.
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdBTWGRP, 0, 0, { u"2"_s }, 3, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TBtwgMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Export"_s);
    // Opened for one group the key is not searched.
    EXPECT_FALSE(worker->FieldSearch(1, 1));
}

} // namespace
