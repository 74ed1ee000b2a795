/*
 * Gives the order tests a fixture that copies a template data directory to a temporary place,
 * points the program's globals at it and opens the dictionary. Tests then write records by field
 * number and read them back as short texts, each helper opening its own table and closing it on
 * return. Messages, log lines and user interaction are diverted to objects the fixture holds or
 * sets up. Since much of this state is global, TearDown has to undo what SetUp installed before
 * the next test runs.
 */
#pragma once

// A data directory of the default dictionary for the order routines'
// tests: company "001" with its order counter, every message recorded, the
// table of a test read back as plain rows.

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace orders_test {

// A number right-aligned in the width.
inline QString N(int value, int width)
{
    // Pads but does not cut: N(7, 6) gives five spaces and "7", while a number wider than the
    // width keeps its full length.
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

class OrdersTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves this method at once and the test body is skipped, but TearDown still
    // runs, so it has to cope with a half-finished set-up.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        // An empty result means that the copy succeeded.
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        CurrentLocationCode = QStringLiteral("    1");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        // The handler captures this fixture, so it must be removed before the fixture is
        // destroyed; TearDown does that.
        SetTableMessageHandler(
            [this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        // Starts without neighbour callbacks, so a test sees the behaviour for an absent service
        // until it sets one.
        OrderNeighbourServices() = TOrderNeighbourServices {};
        Add(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 2, QStringLiteral("Kwekerij De Tuin") }, { 10, QStringLiteral("        41") } });
    }
    void TearDown() override
    {
        // Callbacks may refer to locals of the finished test body, so they are dropped first.
        OrderNeighbourServices() = TOrderNeighbourServices {};
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        CurrentLocationCode.clear();
    }

    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    std::unique_ptr<TDbfTb> Open(const QString &table)
    {
        return plonix::testing::OpenDataTable(table);
    }

    // An order of company 001; the number right-aligned in 6.
    void AddOrder(int number, std::map<int, QString> fields = {})
    {
        // Company and number are assigned and override what the caller passed, whereas emplace
        // fills field 39 with "N" only if the caller left it out.
        fields[1] = QStringLiteral("001");
        fields[2] = N(number, 6);
        fields.emplace(39, QStringLiteral("N"));
        Add(QStringLiteral("ORDER"), fields);
    }
    // A line of order 001/number.
    void AddLine(int order, int line, std::map<int, QString> fields = {})
    {
        // Field 1 joins company and order into the key that ties the line to its header; RowLine
        // look-ups build the same key.
        fields[1] = OrderKey(QStringLiteral("001"), QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        // A default that the caller may override, unlike the three fields above.
        fields.emplace(4, N(line, 3));
        Add(QStringLiteral("ORDREG"), fields);
    }
    void AddTrip(const QString &date, int trip, double load)
    {
        // The load is written with two decimals, right-aligned in eight positions: 2.5 becomes
        // four spaces and "2.50".
        Add(QStringLiteral("RIT"),
            { { 1, date }, { 2, N(trip, 3) },
                { 10, QString::number(load, 'f', 2).rightJustified(8) } });
    }
    double TripLoadOf(const QString &date, int trip)
    {
        auto rit = Open(QStringLiteral("RIT"));
        const QString key[2] = { date, N(trip, 3) };
        // The key description starts with the number of fields, then names them: two fields, 1 and
        // 2. A missing trip gives -1, which differs from a trip with load 0.
        return rit->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? rit->GetFieldNumber(10) : -1;
    }

    // Fields of the record with the key on index 1, trimmed, joined by "|".
    QString Row(const QString &table, const QStringList &key, std::initializer_list<int> fields)
    {
        auto t = Open(table);
        TKeyFields keyFields = t->KeyMap();
        // The key map has the field count in front, followed by the field numbers. It is cut to
        // the values given, so a shorter key searches on the leading fields: two values leave
        // three entries, the count 2 and two fields. The caller must not pass more values than the
        // index has fields.
        keyFields.resize(std::size_t(key.size()) + 1);
        keyFields[0] = std::uint16_t(key.size());
        std::vector<QString> values(key.begin(), key.end());
        if (!t->FindKeyFields(values, keyFields)) {
            // A text that no joined field list would normally give, so a missing record is not
            // mistaken for one with empty fields.
            return QStringLiteral("<none>");
        }
        QStringList parts;
        for (int f : fields) {
            parts << t->GetFieldPadded(f).trimmed();
        }
        return parts.join(QLatin1Char('|'));
    }
    QString OrderRow(int number, std::initializer_list<int> fields)
    {
        return Row(QStringLiteral("ORDER"), { QStringLiteral("001"), N(number, 6) }, fields);
    }
    QString LineRow(int order, int line, std::initializer_list<int> fields)
    {
        return Row(QStringLiteral("ORDREG"), { OrderKey(QStringLiteral("001"), QString::number(order)), N(line, 3) }, fields);
    }
    int Count(const QString &table)
    {
        auto t = Open(table);
        t->SetIndexNr(0);
        int n = 0;
        for (t->First(); !t->Eof(); t->Next()) {
            // Records whose first field is blank are passed over, so a record that was blanked no
            // longer counts.
            if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
                ++n;
            }
        }
        return n;
    }
    QStringList Logged() const
    {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
            lines << TheMessageLogger->Lines().Get(i);
        }
        return lines;
    }

    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    // Held by pointer so that the scope lasts from SetUp to TearDown and not as long as the
    // fixture object.
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};

} // namespace orders_test
