/*
 * Gives each test its own copy of the data files, points the program's globals at it and fills it
 * with records the revenue engine can gather. SetUp must finish before a helper is used, because
 * the helpers write through the registered tables. A test adds its sales, then calls Selection for
 * the stored settings and Tables for the open tables, and hands both to the engine. The fixture
 * keeps ownership of those tables, and TearDown closes them before it clears the globals they were
 * opened under.
 */
#pragma once

// A data directory for the revenue overview tests, made from the default
// dictionary as a new installation gets it: two relations, two products,
// and helpers that add archived sales, day-statement consignments with
// their buyers, invoice orders with their lines, and a saved selection
// (OVERZK and OVERZS) read back as the jobs read it.

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "reports/analysis/revenue_overview.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace revenue_test {

// Pads with blanks on the left, so N(101, 6) is "   101" and texts of equal width sort like the
// non-negative numbers they hold. A number wider than the field is not cut off.
inline QString N(qint64 value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

class RevenueOverviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp and skips the test body, but GoogleTest still calls TearDown,
        // which therefore has to cope with a half-built fixture.
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        const QString notCopied = plonix::testing::CopyDataFiles(source, m_dir.DataDir());
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        UnitGlobsInitialization();
        RegisterApplicationTables();
        // Assigned after the initialization, so these values stand whatever it has set.
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        Add(QStringLiteral("BEDRF"), {{1, QStringLiteral("001")}, {2, QStringLiteral("Kwekerij De Tuin")}});
        // Field 20 differs from the relation number on purpose of the checks: sales refer to 101,
        // while the report's group header shows 5101.
        Add(QStringLiteral("RELATIE"), {{1, N(101, 6)}, {2, QStringLiteral("BLOEMEN")},
                                        {3, QStringLiteral("Bloemen BV")}, {20, N(5101, 6)}});
        Add(QStringLiteral("RELATIE"), {{1, N(102, 6)}, {2, QStringLiteral("PLANT")},
                                        {3, QStringLiteral("Plantenhandel")}, {20, N(5102, 6)}});
        // AddArchiveSale and AddOrder repeat the values of fields 2 and 31 as defaults for these
        // products, so change them together.
        Add(QStringLiteral("PROD"), {{1, N(1234, 7)}, {2, N(1020, 6)}, {3, QStringLiteral("Roos Avalanche")},
                                     {31, QStringLiteral("ROOS")}});
        Add(QStringLiteral("PROD"), {{1, N(2345, 7)}, {2, N(2030, 6)}, {3, QStringLiteral("Tulp Strong Gold")},
                                     {31, QStringLiteral("TULP")}});
    }
    void TearDown() override
    {
        // Tables close first, while the dictionary and the message handler still exist, so a
        // message raised on closing is still recorded.
        m_tables.clear();
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
    }

    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }

    // An archived sale of the company: buyer, date (both date kinds),
    // product, quantity and amount; more fields as given.
    void AddArchiveSale(int buyer, const QString &ymd, int product, int quantity, const QString &amount,
                        std::map<int, QString> more = {})
    {
        // Fields set by plain assignment replace what the caller passed in; those set with
        // try_emplace are defaults that give way to it. The counter gives each sale its own
        // number, starting at 1.
        more[1] = QStringLiteral("001");
        more[2] = N(++m_archiveNumber, 8);
        more[3] = N(buyer, 6);
        more[4] = ymd;
        more[5] = N(product, 7);
        more.try_emplace(6, N(product == 1234 ? 1020 : 2030, 6));
        more[9] = N(quantity, 10);
        more[11] = amount.rightJustified(12);
        more.try_emplace(19, QStringLiteral("FH    N"));
        more.try_emplace(20, QStringLiteral("FAC"));
        more[27] = ymd;
        Add(QStringLiteral("ARCHIEF"), more);
    }

    // A final consignment of the auction "FH" at "N" with its buyers
    // (relation, units, pieces per unit, amount).
    struct TBuyer {
        int relation;
        // The pieces bought are units times perUnit, and the amount covers them all: {101, 2, 50,
        // "40.00"} is 100 pieces for 40.00 together.
        int units;
        int perUnit;
        const char *amount;
    };
    void AddConsignment(const QString &number, const QString &ymd, int product, const QString &method,
                        std::initializer_list<TBuyer> buyers, std::map<int, QString> more = {})
    {
        more[1] = number;
        more.try_emplace(2, QStringLiteral("000100"));
        more.try_emplace(3, QStringLiteral(" 1"));
        // Turns "20240306" into "06-03-2024"; field 12 keeps the sortable form of the same day.
        more[4] = ymd.mid(6, 2) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.left(4);
        more[6] = QStringLiteral("FH");
        more.try_emplace(9, method == QLatin1String("KLK") ? QStringLiteral("K") : QStringLiteral("B"));
        more[12] = ymd;
        more.try_emplace(19, QStringLiteral("J"));
        more[20] = QStringLiteral("N");
        more[25] = N(product, 7);
        more[43] = QStringLiteral("001");
        more[50] = method;
        Add(QStringLiteral("DAGPTY"), more);
        // Numbering the lines lets one relation buy twice from a consignment: field 14 becomes "P1
        // 1" and then "P1 2".
        int line = 0;
        for (const TBuyer &b : buyers) {
            ++line;
            Add(QStringLiteral("DAGBUY"), {{1, number}, {3, N(b.relation, 6)}, {5, QString::fromLatin1(b.amount)},
                                           {8, N(b.units, 8)}, {9, N(b.perUnit, 8)}, {10, N(line, 6)},
                                           {12, QStringLiteral("001")}, {14, number + N(line, 2)}});
        }
    }

    // An invoice order (sales method as given) with one delivered line.
    void AddOrder(int number, int buyer, const QString &ymd, int product, int quantity, const QString &amount,
                  const QString &method = QStringLiteral("FAC"), std::map<int, QString> lineFields = {})
    {
        Add(QStringLiteral("ORDER"), {{1, QStringLiteral("001")}, {2, N(number, 6)}, {4, N(buyer, 6)},
                                      {13, QStringLiteral("FH    N")}, {14, method},
                                      {19, ymd.mid(6, 2) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') +
                                               ymd.mid(2, 2)},
                                      {21, ymd}, {22, ymd}});
        // Company and padded order number together link the line to its order, as in "001     1".
        // The padding must equal that of the order's field 2.
        lineFields[1] = QStringLiteral("001") + N(number, 6);
        lineFields[2] = N(number, 6);
        lineFields[3] = N(1, 3);
        // The product number is eight wide here, against seven in the archive and the day
        // statements.
        lineFields[6] = N(product, 8);
        lineFields.try_emplace(7, product == 1234 ? QStringLiteral("ROOS") : QStringLiteral("TULP"));
        lineFields[13] = N(quantity, 8);
        lineFields[16] = amount.rightJustified(10);
        lineFields.try_emplace(41, QStringLiteral("L"));
        Add(QStringLiteral("ORDREG"), lineFields);
    }

    // Saves selection 1 ("Bloemen 2024", March 2024, every detail line,
    // auction date, internal codes) with the fields given and reads it back
    // padded to its widths, as the jobs receive it.
    QStringList Selection(const QString &layout, const QString &sortOrder, std::map<int, QString> fields = {})
    {
        // The caller's fields win over these defaults, except for layout and sort order, which
        // come from their own parameters.
        fields.try_emplace(1, N(1, 6));
        fields.try_emplace(2, QStringLiteral("Bloemen 2024"));
        fields.try_emplace(3, QStringLiteral("01-03-2024"));
        fields.try_emplace(4, QStringLiteral("31-03-2024"));
        fields.try_emplace(23, QStringLiteral("999"));
        fields[24] = layout;
        fields[25] = sortOrder;
        fields.try_emplace(26, QStringLiteral("A"));
        fields.try_emplace(27, QStringLiteral("I"));
        for (int n : {28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 48}) {
            fields.try_emplace(n, QStringLiteral("N"));
        }
        {
            // Blanks an earlier selection with the same number, so a test may call this repeatedly
            // and the lookup finds the latest one. The inner block closes this table before the
            // new record is added.
            auto table = plonix::testing::OpenDataTable(QStringLiteral("OVERZK"));
            table->SetIndexNr(1);
            const QString key[1] = {fields[1]};
            if (table->FindKeyValues(key)) {
                table->BlankRecord();
            }
        }
        Add(QStringLiteral("OVERZK"), fields);
        auto table = plonix::testing::OpenDataTable(QStringLiteral("OVERZK"));
        return revenue_overview::ReadSelection(*table, fields[1]);
    }
    void AddSelectionLine(const QString &kind, int number, const QString &value)
    {
        // The lines belong to selection 1 and survive later Selection calls, which replace only
        // the OVERZK record. A test that needs other lines has to blank the old ones itself.
        Add(QStringLiteral("OVERZS"), {{1, N(1, 6)}, {2, kind}, {3, N(number, 4)}, {4, value}});
    }

    // The tables the jobs open, opened here for the engine.
    revenue_overview::TRevenueTables Tables()
    {
        // Closes the tables of an earlier call, so pointers handed out then must no longer be
        // used.
        m_tables.clear();
        auto open = [this](const char *name) {
            // The vector holds owning pointers; when it grows, those move but the tables stay put,
            // so the raw pointers already returned remain valid.
            m_tables.push_back(plonix::testing::OpenDataTable(QString::fromLatin1(name)));
            return m_tables.back().get();
        };
        revenue_overview::TRevenueTables t;
        t.archive = open("ARCHIEF");
        t.dayStatements = open("DAGPTY");
        t.buyers = open("DAGBUY");
        t.orders = open("ORDER");
        t.orderLines = open("ORDREG");
        t.orderSorts = open("ORDSORT");
        t.cartLines = open("KARBEL");
        t.selectionLines = open("OVERZS");
        t.products = open("PROD");
        t.vbnProducts = open("VBNPROD");
        t.relations = open("RELATIE");
        t.registrationCodes = open("REGCD");
        return t;
    }

    QStringList LogTexts() const
    {
        QStringList texts;
        // Without a logger, as after a SetUp that stopped early, the result is an empty list.
        if (TheMessageLogger) {
            texts = TheMessageLogger->Lines().ToStringList();
        }
        return texts;
    }

    // Declared first and so destroyed last: the directory outlives the table objects below, even
    // if TearDown left some open.
    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    std::vector<std::unique_ptr<TDbfTb>> m_tables;
    int m_archiveNumber = 0;
};

} // namespace revenue_test
