// "Postbus controleren" against a dovecot POP3 server of the test's own.

#include "apps/plonixedi/mailbox_inspection.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

QByteArray Message(int n, int bodyBytes = 20, const char *priority = nullptr)
{
    QByteArray raw = "From: Kweker Jansen <jansen@kweker.nl>\r\nTo: edi@kweker.nl\r\nSubject: Bericht " +
                     QByteArray::number(n) + "\r\nDate: Tue, 03 Feb 2026 10:15:00 +0100\r\n";
    if (priority)
        raw += QByteArray("X-Priority: ") + priority + "\r\n";
    raw += "\r\n";
    const int header = int(raw.size());
    raw += QByteArray(qMax(0, bodyBytes - header - 2), 'x') + "\r\n";
    return raw;
}

TEST(MailboxInspectionTest, ListsMarksAndDeletesOnTheServer)
{
    DovecotServer pop;
    PLONIX_REQUIRE_TOOL(pop.Start(61, QStringLiteral("kweker"), QStringLiteral("geheim")),
                        "dovecot-pop3d: " + pop.StartError());
    TMailboxInspection inspection;

    // An empty box.
    inspection.Connect(pop.Address(), QStringLiteral("kweker"), QStringLiteral("geheim"));
    EXPECT_TRUE(inspection.Connected());
    EXPECT_EQ(inspection.Count(), 0);
    EXPECT_EQ(inspection.SizeText(), QStringLiteral("De e-mail(s) nemen 0 Kb ruimte in beslag op de server"));
    EXPECT_TRUE(inspection.Disconnect());

    // 1,536 octets make 1 Kb (the server counts CR LF line ends).
    pop.Deliver(Message(1, 1536, "1 (Highest)"));
    inspection.Connect(pop.Address(), QStringLiteral("kweker"), QStringLiteral("geheim"));
    ASSERT_EQ(inspection.Count(), 1);
    EXPECT_EQ(inspection.Messages()[0].mdSize, 1536);
    EXPECT_EQ(inspection.SizeKb(), 1);
    EXPECT_EQ(inspection.Messages()[0].mdFrom, QStringLiteral("Kweker Jansen <jansen@kweker.nl>"));
    EXPECT_EQ(inspection.Messages()[0].mdSubject, QStringLiteral("Bericht 1"));
    EXPECT_EQ(inspection.Messages()[0].mdDate.toUTC(), QDateTime(QDate(2026, 2, 3), QTime(9, 15), Qt::UTC));
    EXPECT_EQ(inspection.Messages()[0].mdPriority, 0);

    // Marks alone change nothing on the server.
    for (int n = 2; n <= 5; ++n)
        pop.Deliver(Message(n));
    inspection.Connect(pop.Address(), QStringLiteral("kweker"), QStringLiteral("geheim"));
    ASSERT_EQ(inspection.Count(), 5);
    for (auto &row : inspection.Messages())
        row.mdChecked = true;
    EXPECT_TRUE(inspection.Disconnect());
    EXPECT_EQ(pop.Count(), 5);

    // Deleting two of five leaves three, numbered 1 to 3 in the new session.
    inspection.Connect(pop.Address(), QStringLiteral("kweker"), QStringLiteral("geheim"));
    inspection.Messages()[1].mdChecked = true;
    inspection.Messages()[3].mdChecked = true;
    inspection.DeleteMarked();
    ASSERT_EQ(inspection.Count(), 3);
    EXPECT_EQ(pop.Count(), 3);
    QStringList subjects;
    for (const auto &row : inspection.Messages()) {
        subjects << row.mdSubject;
        EXPECT_EQ(row.mdMsgNr, int(subjects.size()));
        EXPECT_FALSE(row.mdChecked);
    }
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("Bericht 1"), QStringLiteral("Bericht 3"), QStringLiteral("Bericht 5")}));
    inspection.Disconnect();

    // A refused login is the library's error, and no session stays.
    EXPECT_THROW(inspection.Connect(pop.Address(), QStringLiteral("kweker"), QStringLiteral("fout")), EPop3Error);
    EXPECT_FALSE(inspection.Connected());
}

}  // namespace
