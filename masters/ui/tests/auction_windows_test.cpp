// The windows of the auction master data offscreen, on a data directory made
// from the default dictionary: the Incoterm and auction-centre windows.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_centre_window.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/incoterm_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

namespace {

using namespace masters_test;

class AuctionWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    template <class W>
    W *Open(int tableId, int openMode, const QStringList &key, quint16 kind)
    {
        TAlgChldVen *window
            = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), key, kind, TOnChosen());
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }
    template <class W>
    bool Accepted(W *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QMdiArea m_main;
};

TEST_F(AuctionWindowsTest, AnIncotermNeedsCodesOfItsListsAndOneNamedPlace)
{
    AddRecord(S("EDIDEF"), { { 1, S("4053") }, { 2, S("FCA") }, { 3, S("Free carrier") } });
    AddRecord(S("EDIDEF"), { { 1, S("4055") }, { 2, S("EXW") }, { 3, S("Ander codelijst") } });
    AddRecord(S("KEUZE"), { { 1, S("INCOTERM") }, { 2, S("GLN") }, { 3, S("Locatiecode") } });
    AddRecord(S("LAND"), { { 1, S("  1") }, { 3, S("NL") }, { 4, S("Nederland") } });
    TIncoMut *worker = Open<TIncoMut>(TableIdINCOTERM, 0, {}, 3);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, QString()));
    EXPECT_TRUE(Accepted(worker, 1, S("FCA1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuwe Incoterm)"));
    // A code of another list of the EDI code table is no terms of delivery.
    EXPECT_FALSE(Accepted(worker, 4, S("EXW")));
    EXPECT_TRUE(Accepted(worker, 4, S("FCA")));
    EXPECT_EQ(worker->GetFieldDescription(4), S("Free carrier"));
    EXPECT_FALSE(Accepted(worker, 5, QString()));
    EXPECT_TRUE(Accepted(worker, 5, S("GLN")));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Locatiecode"));
    EXPECT_TRUE(Accepted(worker, 7, QString()));
    EXPECT_FALSE(Accepted(worker, 7, S("99")));

    // Without GLN, country or UN/LOCODE the record is not saved.
    worker->SetFieldText(7, QString());
    worker->Model().SetModified(true);
    worker->Save();
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("U dient minimaal één van de GLN locatiecode-")));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 1), S("<no record>"));

    // A country alone is enough.
    EXPECT_TRUE(Accepted(worker, 7, S("  1")));
    EXPECT_EQ(worker->GetFieldDescription(7), S("Nederland"));
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 1).trimmed(), S("FCA1"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 4).trimmed(), S("FCA"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 7).trimmed(), S("1"));

    // Typed again, the stored code is loaded.
    EXPECT_TRUE(Accepted(worker, 1, S("FCA1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S(""));
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("FCA"));
}

TEST_F(AuctionWindowsTest, AnAuctionCentreIsChangedNeverAddedAndKeepsItsPasswordHidden)
{
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 16, S("Tok@swe3") },
                                { 22, S("A") }, { 23, S("B") } });
    AddRecord(S("KEUZE"), { { 1, S("FOTO_SRT") }, { 2, S("A") }, { 3, S("Hoofdfoto") } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, S("XYZ")));
    EXPECT_TRUE(Accepted(worker, 1, S("FH")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("FloraHolland"));
    // A location the auction does not have is refused: centres are not added here.
    EXPECT_FALSE(Accepted(worker, 2, S("Q")));
    EXPECT_TRUE(Accepted(worker, 2, S("N")));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Naaldwijk"));

    ASSERT_NE(worker->ValueLabel(16), nullptr);
    EXPECT_TRUE(worker->Model().Row(16).masked);
    EXPECT_FALSE(worker->ValueLabel(16)->text().contains(S("Tok@swe3")));
    EXPECT_FALSE(LoggedMessages().join(S("|")).contains(S("Tok@swe3")));

    EXPECT_FALSE(Accepted(worker, 4, S("geen adres")));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("Het opgegeven e-mail adres is ongeldig")));
    EXPECT_TRUE(Accepted(worker, 4, S("edi@veiling.example")));
    EXPECT_TRUE(Accepted(worker, 10, QString()));
    EXPECT_FALSE(Accepted(worker, 22, QString()));
    EXPECT_TRUE(Accepted(worker, 22, S("A")));
    EXPECT_EQ(worker->GetFieldDescription(22), S("Hoofdfoto"));
    EXPECT_TRUE(Accepted(worker, 24, QString()));
    EXPECT_FALSE(Accepted(worker, 35, QString()));
}

TEST_F(AuctionWindowsTest, TheClassesAreBound)
{
    ClearEditClassBindings();
    BindAuctionWindowClasses();
    EXPECT_TRUE(bool(EditClassNamed(S("TIncoMut"))));
    EXPECT_TRUE(bool(EditClassNamed(S("TLocatieMut"))));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdINCOTERM, 0, 0, {}, 3, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TIncoMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

} // namespace
