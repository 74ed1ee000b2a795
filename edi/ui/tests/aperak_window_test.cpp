// The acknowledgement window: an acknowledgement opened for its delivery
// note and letter, its description labels, and its binding.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/ui/aperak_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

using namespace edi_cycle_test;

namespace {

class AperakWindowTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Add(S("KEUZE"), {{1, S("BEVTYPE ")}, {2, S("001")}, {3, S("Aanvoerbrief")}});
        // Letters A and B of note 123456.
        Add(S("APERAKR"), {{1, S("202603101125")}, {2, S("123456")}, {3, S(" 1")}, {4, S("A")}, {5, S("001")},
                           {6, S("0")}, {7, S("Goed verwerkt")}, {10, S("Goed verzonden")}});
        Add(S("APERAKR"), {{1, S("202603101125")}, {2, S("123456")}, {3, S(" 2")}, {4, S("B")}, {5, S("001")},
                           {6, S("1")}, {7, S("Fout gemeld")}, {8, S("E01")}, {10, S("Fout")}});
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
        ClearEditClassBindings();
        CycleTest::TearDown();
    }
    TAprakMut *Shown()
    {
        for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>()) {
            if (auto *worker = dynamic_cast<TAprakMut *>(window->Werker)) {
                return worker;
            }
        }
        return nullptr;
    }
    QMdiArea m_main;
};

TEST_F(AperakWindowTest, TheAcknowledgementOfALetterOpensWithItsTexts)
{
    ASSERT_TRUE(ShowAperakForReference(&m_main, &m_main, S("123456"), S("2")));
    TAprakMut *worker = Shown();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("B"));
    EXPECT_EQ(worker->GetFieldText(10).trimmed(), S("Fout"));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Aanvoerbrief"));
    EXPECT_EQ(worker->GetFieldDescription(6), S("Fout gemeld"));
    EXPECT_TRUE(worker->GetFieldDescription(2).isEmpty()) << "only offer references are split";
    EXPECT_FALSE(ShowAperakForReference(&m_main, &m_main, S("999999"), S("1")));
}

TEST_F(AperakWindowTest, OfferReferencesAreShownByCompanyOfferAndLine)
{
    EXPECT_EQ(TAprakMut::OfferReferenceText(S("002"), S("0010001230004")),
              S("Bedrijf: 001 - Aanbieding: 000123 - Regel: 0004"));
    EXPECT_EQ(TAprakMut::OfferReferenceText(S("002"), S("  1   123   4")), S("Bedrijf: 1 - Aanbieding: 123 - Regel: 4"));
    EXPECT_EQ(TAprakMut::OfferReferenceText(S("001"), S("123456")), QString());
}

TEST_F(AperakWindowTest, TheClassIsBound)
{
    ClearEditClassBindings();
    BindAperakWindowClass();
    EXPECT_TRUE(bool(EditClassNamed(S("TAprakMut"))));
}

}  // namespace
