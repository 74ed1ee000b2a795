#pragma once

// A data directory for the take-over tests (the master-data fixture: the
// dictionary's tables, recorded messages, a log file) with the take-over
// folder, and export files written as the exporter writes them: Windows-1252,
// CR LF, a title line first.

#include "masters/tests/masters_test_support.h"
#include "takeover/order_assist_module.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>

#include <vector>

namespace takeover_test {

class TakeOverTest : public masters_test::MastersTest {
protected:
    QString ConversieFolder() const { return m_dir.Root() + QStringLiteral("/Conversie/"); }

    // Writes the file into the take-over folder: a title line, then the lines.
    void WriteExportFile(const QString &name, const QStringList &lines)
    {
        QDir().mkpath(ConversieFolder());
        QString text = QStringLiteral("titel1,titel2,titel3\r\n");
        for (const QString &line : lines) {
            text += line + QStringLiteral("\r\n");
        }
        QStringEncoder encoder("windows-1252");
        QFile file(ConversieFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(encoder.encode(text));
    }

    // A line of `count` items, all empty but the given ones (1-based).
    static QString Line(int count, const std::map<int, QString> &items)
    {
        QStringList parts;
        for (int i = 1; i <= count; ++i) {
            const auto found = items.find(i);
            parts << (found == items.end() ? QString() : found->second);
        }
        return parts.join(QLatin1Char(','));
    }

    // tpty.txt: a party line with its delivery-note type, system number,
    // party number and further items by position.
    static QString Party(const QString &type, int system, const QString &number, std::map<int, QString> items = {})
    {
        items.emplace(19, type);
        items.emplace(25, QString::number(system));
        items.emplace(55, number);
        items.emplace(52, QStringLiteral("B") + number);
        items.emplace(53, QStringLiteral("2005231"));
        items.emplace(56, QStringLiteral("2005232"));
        items.emplace(58, QStringLiteral("2"));
        items.emplace(20, QStringLiteral("5"));
        return Line(58, items);
    }
    // trns.txt: a transaction of party `system`.
    static QString Transaction(int system, int number, const QString &amount, int units, int buyer)
    {
        return Line(8,
            { { 1, QString::number(number) }, { 2, amount }, { 3, QString::number(buyer) },
                { 4, QString::number(units) }, { 7, QString::number(number - 1) }, { 8, QString::number(system) } });
    }

    // The records of a table of the data directory as python3-dbfread reads
    // them: field name to text, numbers as written by the reader.
    std::vector<QJsonObject> ReadWithDbfread(const QString &table)
    {
        static const char *const script = R"PY(
import sys, json, dbfread, glob, os
path = [p for p in glob.glob(os.path.join(sys.argv[1], '*')) if os.path.basename(p).upper() == sys.argv[2].upper() + '.DBF'][0]
t = dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict')
print(json.dumps([dict((k, v if isinstance(v, (str, int, float)) or v is None else str(v)) for k, v in r.items()) for r in t]))
)PY";
        QProcess process;
        process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), QString::fromLatin1(script), m_dir.DataDir(), table });
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        std::vector<QJsonObject> rows;
        for (const QJsonValue &v : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
            rows.push_back(v.toObject());
        }
        return rows;
    }

    QString LogText() const
    {
        QFile file(m_dir.Root() + QStringLiteral("/test.log"));
        if (!file.open(QIODevice::ReadOnly)) {
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }
};

} // namespace takeover_test
