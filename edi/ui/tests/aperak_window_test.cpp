// The acknowledgement window: an acknowledgement opened for its delivery
// note and letter, its description labels, and its binding.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/ui/aperak_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

class AperakWindowTest : public CycleTest {
protected:
    // Both records share date and reference; they differ in field 3 (" 1" and " 2") and in letter,
    // so a test can tell which of the two was opened.
    void SetUp() override
    {
        CycleTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here.
        if (HasFatalFailure()) {
            return;
        }
        Add(u"KEUZE"_s, {{1, u"BEVTYPE "_s}, {2, u"001"_s}, {3, u"Aanvoerbrief"_s}});
        // Letters A and B of note 123456.
        Add(u"APERAKR"_s, {{1, u"202603101125"_s}, {2, u"123456"_s}, {3, u" 1"_s}, {4, u"A"_s}, {5, u"001"_s},
                           {6, u"0"_s}, {7, u"Goed verwerkt"_s}, {10, u"Goed verzonden"_s}});
        Add(u"APERAKR"_s, {{1, u"202603101125"_s}, {2, u"123456"_s}, {3, u" 2"_s}, {4, u"B"_s}, {5, u"001"_s},
                           {6, u"1"_s}, {7, u"Fout gemeld"_s}, {8, u"E01"_s}, {10, u"Fout"_s}});
        m_main.resize(1000, 800);
        m_main.show();
    }
    // Windows go first, while the tables of the base fixture are still there; the base TearDown
    // comes last.
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            // processEvents alone does not carry out deleteLater here, so deferred deletes are
            // sent explicitly. Further rounds catch deletions posted by earlier ones.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ClearEditClassBindings();
        CycleTest::TearDown();
    }
    // The first acknowledgement worker found among the windows under m_main, or null if there is
    // none.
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

// Sequence "2" must reach the record holding " 2", which is letter B. The description of field 6
// is expected to be the text stored in field 7.
TEST_F(AperakWindowTest, TheAcknowledgementOfALetterOpensWithItsTexts)
{
    ASSERT_TRUE(ShowAperakForReference(&m_main, &m_main, u"123456"_s, u"2"_s));
    TAprakMut *worker = Shown();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"B"_s);
    EXPECT_EQ(worker->GetFieldText(10).trimmed(), u"Fout"_s);
    EXPECT_EQ(worker->GetFieldDescription(5), u"Aanvoerbrief"_s);
    EXPECT_EQ(worker->GetFieldDescription(6), u"Fout gemeld"_s);
    EXPECT_TRUE(worker->GetFieldDescription(2).isEmpty()) << "only offer references are split";
    EXPECT_FALSE(ShowAperakForReference(&m_main, &m_main, u"999999"_s, u"1"_s));
}

// Zeros are kept and only blanks are dropped: "0010001230004" splits into 001, 000123 and 0004.
// Kind 001 gives no text at all.
TEST_F(AperakWindowTest, OfferReferencesAreShownByCompanyOfferAndLine)
{
    EXPECT_EQ(TAprakMut::OfferReferenceText(u"002"_s, u"0010001230004"_s),
              u"Bedrijf: 001 - Aanbieding: 000123 - Regel: 0004"_s);
    EXPECT_EQ(TAprakMut::OfferReferenceText(u"002"_s, u"  1   123   4"_s), u"Bedrijf: 1 - Aanbieding: 123 - Regel: 4"_s);
    EXPECT_EQ(TAprakMut::OfferReferenceText(u"001"_s, u"123456"_s), QString());
}

TEST_F(AperakWindowTest, TheClassIsBound)
{
    // Cleared first, so that the binding found can only come from the call below.
    ClearEditClassBindings();
    BindAperakWindowClass();
    EXPECT_TRUE(bool(EditClassNamed(u"TAprakMut"_s)));
}

}  // namespace
