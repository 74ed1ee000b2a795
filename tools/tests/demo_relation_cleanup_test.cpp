// The duplicate-relation clean-up on the demo data directory, made as
// "make run" makes it (Kalvor32 --create-data, then plonix_make_demo). The
// demo has no duplicates; its relations that no order names are the ones
// the job proposes to delete, and it writes nothing before it is told "Ja".

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/relation_cleanup.h"
#include "testing/build_paths.h"
#include "tools/tests/demo_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class DemoRelationCleanupTest : public TDemoSessionTest {
protected:
    DemoRelationCleanupTest() : TDemoSessionTest(u"/tmp/plonix-demo-relations-XXXXXX"_s) {}
    QByteArray RelationBytes() const
    {
        for (const QString &name : QDir(m_data).entryList(QDir::Files)) {
            if (name.compare(u"RELATIE.DBF"_s, Qt::CaseInsensitive) == 0) {
                QFile file(m_data + QLatin1Char('/') + name);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }
        }
        return QByteArray();
    }
    // Number -> name of every relation record, blank numbers under "".
    static std::multimap<QString, QString> Relations()
    {
        std::multimap<QString, QString> relations;
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"RELATIE.DBF"_s);
        table.Open();
        table.SetIndexNr(0);
        for (table.First(); !table.Eof(); table.Next()) {
            relations.emplace(table.GetFieldPadded(1).trimmed(), table.GetFieldPadded(3).trimmed());
        }
        return relations;
    }
    // The relation numbers the demo's orders name (buyer, transporters,
    // distribution centre).
    static QStringList OrderRelations()
    {
        QStringList numbers;
        TDbfTb orders;
        orders.SetDatabaseName(DataDirectory);
        orders.SetTableName(u"ORDER.DBF"_s);
        orders.Open();
        orders.SetIndexNr(0);
        for (orders.First(); !orders.Eof(); orders.Next()) {
            for (int field : {4, 5, 6, 7, 43}) {
                const QString number = orders.GetFieldPadded(field).trimmed();
                if (!number.isEmpty() && !numbers.contains(number)) {
                    numbers.append(number);
                }
            }
        }
        return numbers;
    }

};

TEST_F(DemoRelationCleanupTest, TheJobSaysWhatItWouldDeleteAndWritesNothingUnlessConfirmed)
{
    const QByteArray before = RelationBytes();
    ASSERT_FALSE(before.isEmpty());
    const std::multimap<QString, QString> relations = Relations();
    ASSERT_EQ(relations.size(), 20u);
    const QStringList used = OrderRelations();
    ASSERT_FALSE(used.isEmpty());

    TRelationCleanupPlan shown;
    TRelationCleanupHooks hooks;
    hooks.confirm = [&](const TRelationCleanupPlan &plan) {
        shown = plan;
        return false;
    };
    const TRelationCleanupResult declined = RemoveDuplicateRelations(nullptr, hooks);
    ASSERT_TRUE(declined.ran);
    EXPECT_TRUE(declined.declined);
    // The demo's relations each have an identification number of their own
    // or none: relations with a blank number are no group.
    EXPECT_TRUE(shown.duplicateGroups.isEmpty()) << shown.duplicateGroups.join(u"; "_s).toStdString();
    ASSERT_FALSE(shown.unused.isEmpty());
    for (const QString &entry : std::as_const(shown.unused)) {
        const QString number = entry.section(QLatin1Char(' '), 0, 0);
        EXPECT_FALSE(used.contains(number)) << entry.toStdString();
        // Each entry names the relation, as the user knows it.
        const auto found = relations.find(number);
        ASSERT_NE(found, relations.end()) << entry.toStdString();
        EXPECT_EQ(entry, number + QLatin1Char(' ') + found->second);
    }
    EXPECT_EQ(RelationBytes(), before) << "nothing is written before the user agrees";

    // Agreed: the proposed relations go and every other one keeps its
    // number and name.
    hooks.confirm = [](const TRelationCleanupPlan &) { return true; };
    const TRelationCleanupResult done = RemoveDuplicateRelations(nullptr, hooks);
    EXPECT_EQ(done.deletedUnused, shown.unused.size());
    EXPECT_EQ(done.merged, 0);
    const std::multimap<QString, QString> after = Relations();
    for (const auto &[number, name] : relations) {
        const bool proposed = shown.unused.contains(number + QLatin1Char(' ') + name);
        const auto kept = after.find(number);
        if (proposed) {
            EXPECT_EQ(kept, after.end()) << number.toStdString();
        } else {
            ASSERT_NE(kept, after.end()) << number.toStdString();
            EXPECT_EQ(kept->second, name);
        }
    }
    for (const QString &number : used) {
        EXPECT_NE(after.find(number), after.end()) << number.toStdString();
    }
}

TEST_F(DemoRelationCleanupTest, ADirectoryWithNothingToCleanIsLeftByteForByte)
{
    // After one agreed run nothing is left to do: a second run finds no
    // unused and no duplicate relations, asks nothing and does not even pack.
    TRelationCleanupHooks hooks;
    hooks.confirm = [](const TRelationCleanupPlan &) { return true; };
    RemoveDuplicateRelations(nullptr, hooks);
    const QByteArray before = RelationBytes();
    bool asked = false;
    hooks.confirm = [&](const TRelationCleanupPlan &) {
        asked = true;
        return true;
    };
    const TRelationCleanupResult again = RemoveDuplicateRelations(nullptr, hooks);
    EXPECT_TRUE(again.nothingToDo);
    EXPECT_FALSE(asked);
    EXPECT_EQ(RelationBytes(), before);
}

} // namespace
