#pragma once

// What the statistics tests share: a data directory made from the default
// dictionary with company 001, a scripted interaction, and a small week of
// sales. Batch P1 (final, 02-03-2026, product 1234) has three buyers (500,
// 200 and 50 pieces) and two crops (2.5 and 3.5 pieces); batch P2
// (provisional, 03-03-2026) one buyer of 60 pieces; P3 belongs to company
// 002 and P4 lies after the week. Order 1 is an invoice order entered on
// 01-03 for auction day 04-03 with two delivered lines (120 and 30 pieces)
// and one that is not delivered; orders 2 to 4 are no invoice order, a
// forecast and a template.

#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace statistics_test {

class StatisticsDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = u"001"_s;
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + u"/locks"_s).toLocal8Bit());
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        Add(u"RELATIE"_s, { { 1, u"   101"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s } });
        Add(u"RELATIE"_s, { { 1, u"   102"_s }, { 2, u"PIET"_s }, { 3, u"Piet Export"_s } });
        Add(u"RELATIE"_s, { { 1, u"   103"_s }, { 2, u"KLAAS"_s }, { 3, u"Klaas Handel"_s } });
        Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"ROOSAVA"_s } });
        Add(u"PROD"_s, { { 1, u"   2000"_s }, { 3, u"Tulp Geel"_s }, { 31, u"TULPGEEL"_s } });
        // Batch 1 (final, 02-03-2026) with three buyers and two crops;
        // batch 2 (provisional, 03-03-2026) with one buyer; batch 3 of
        // another company; batch 4 after the period.
        AddBatch(u"P1"_s, u"20260302"_s, u"J"_s, u"001"_s);
        AddBuyer(u"P1"_s, u"101"_s, u"10"_s, u"50"_s, u"120.00"_s);
        AddBuyer(u"P1"_s, u"102"_s, u"4"_s, u"50"_s, u"50.00"_s);
        AddBuyer(u"P1"_s, u"103"_s, u"2"_s, u"25"_s, u"12.50"_s);
        AddCrop(u"P1"_s, u"TLT-A"_s, u"2.5"_s, u"100.00"_s);
        AddCrop(u"P1"_s, u"TLT-B"_s, u"3.5"_s, u"82.50"_s);
        AddBatch(u"P2"_s, u"20260303"_s, u"N"_s, u"001"_s);
        AddBuyer(u"P2"_s, u"101"_s, u"1"_s, u"60"_s, u"30.00"_s);
        AddBatch(u"P3"_s, u"20260302"_s, u"J"_s, u"002"_s);
        AddBuyer(u"P3"_s, u"101"_s, u"1"_s, u"99"_s, u"9.00"_s, u"002"_s);
        AddBatch(u"P4"_s, u"20260320"_s, u"J"_s, u"001"_s);
        AddBuyer(u"P4"_s, u"101"_s, u"1"_s, u"77"_s, u"7.00"_s);
        // Orders: 1 an invoice order entered 01-03 for auction day 04-03;
        // 2 not an invoice order; 3 a forecast; 4 a template.
        AddOrder(u"000001"_s, u"102"_s, u"FAC"_s, u"20260301"_s, u"20260304"_s);
        AddLine(u"000001"_s, 1, u"2000"_s, u"120"_s, u"36.00"_s, u"L"_s);
        AddLine(u"000001"_s, 2, u"1234"_s, u"40"_s, u"20.00"_s, u" "_s);
        AddLine(u"000001"_s, 3, u"1234"_s, u"30"_s, u"15.00"_s, u"L"_s);
        AddOrder(u"000002"_s, u"102"_s, u"KLK"_s, u"20260304"_s, u"20260304"_s);
        AddLine(u"000002"_s, 1, u"2000"_s, u"11"_s, u"1.00"_s, u"L"_s);
        AddOrder(u"000003"_s, u"102"_s, u"FAC"_s, u"20260304"_s, u"20260304"_s, { { 81, u"J"_s } });
        AddLine(u"000003"_s, 1, u"2000"_s, u"12"_s, u"1.00"_s, u"L"_s);
        AddOrder(u"000004"_s, u"102"_s, u"FAC"_s, u"20260304"_s, u"20260304"_s, { { 68, u"J"_s } });
        AddLine(u"000004"_s, 1, u"2000"_s, u"13"_s, u"1.00"_s, u"L"_s);
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }

    static void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    static void AddBatch(const QString &batch, const QString &ymd, const QString &final, const QString &company)
    {
        Add(u"DAGPTY"_s,
            { { 1, batch }, { 4, ymd.mid(6, 2) + u'-' + ymd.mid(4, 2) + u'-' + ymd.left(4) }, { 6, u"FH    "_s },
                { 12, ymd }, { 17, u"577"_s }, { 19, final }, { 20, u"N"_s }, { 21, u"A1"_s }, { 25, u"   1234"_s },
                { 32, u"060"_s }, { 35, u"004"_s }, { 36, u"R12"_s }, { 43, company }, { 50, u"KLK"_s },
                { 53, u"2"_s } });
    }
    static void AddBuyer(const QString &batch, const QString &relation, const QString &units, const QString &perUnit,
        const QString &turnover, const QString &company = u"001"_s)
    {
        Add(u"DAGBUY"_s,
            { { 1, batch }, { 2, relation }, { 3, relation.rightJustified(6, u' ') }, { 5, turnover }, { 8, units },
                { 9, perUnit }, { 12, company },
                // The buyers of a batch come in the order of their references.
                { 14, relation } });
    }
    static void AddCrop(const QString &batch, const QString &crop, const QString &pieces, const QString &amount)
    {
        Add(u"DAGTLT"_s, { { 1, batch }, { 2, crop }, { 3, pieces }, { 4, amount }, { 5, u"001"_s } });
    }
    static void AddOrder(const QString &number, const QString &buyer, const QString &method, const QString &entryYmd,
        const QString &auctionYmd, std::map<int, QString> extra = {})
    {
        std::map<int, QString> fields { { 1, u"001"_s }, { 2, number }, { 4, buyer.rightJustified(6, u' ') },
            { 13, u"VBA   A"_s }, { 14, method }, { 20, entryYmd }, { 21, entryYmd }, { 22, auctionYmd } };
        fields.merge(extra);
        Add(u"ORDER"_s, fields);
    }
    static void AddLine(const QString &order, int line, const QString &product, const QString &pieces,
        const QString &amount, const QString &deliver)
    {
        Add(u"ORDREG"_s,
            { { 1, u"001"_s + order }, { 3, QString::number(line).rightJustified(3, u' ') },
                { 6, product.rightJustified(8, u' ') }, { 7, u"ZK"_s + product }, { 10, u"581"_s }, { 13, pieces },
                { 14, u"R34"_s }, { 16, amount }, { 36, u"A2"_s }, { 41, deliver }, { 66, u"3"_s }, { 67, u"TLT-C"_s },
                { 75, u"070"_s } });
    }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
};

} // namespace statistics_test
