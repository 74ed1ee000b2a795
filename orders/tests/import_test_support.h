/*
 * Gives import tests a company whose folders exist on disk, a program clock that stands still and
 * a job that keeps its log in memory. A test builds records with FixedLine, writes them with
 * WriteImport, runs an import, and then compares the error file with ErrorLine or searches the
 * job's log with Reported. The fixed clock ties these together, since ErrorLine spells out the
 * same moment. SetUp has to run before the folder members are used, and TearDown puts the clock
 * back for later tests.
 */
#pragma once

// The import folders, a fixed clock and the error file of the order imports'
// tests: company 001 reads from <root>/import, writes errors to
// <root>/uitwissel and sends from <root>/verzend; the program's clock stands
// at 15-12-2026 10:30.

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/invisible_busy_task.h"
#include "orders/tests/order_test_support.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <span>

namespace orders_test {

class ImportTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        SetClockFunction([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 30)); });
        m_import = m_dir.Root() + QStringLiteral("/import");
        m_exchange = m_dir.Root() + QStringLiteral("/uitwissel");
        m_send = m_dir.Root() + QStringLiteral("/verzend");
        for (const QString &folder : { m_import, m_exchange, m_send }) {
            QDir().mkpath(folder);
        }
        auto companies = Open(QStringLiteral("BEDRF"));
        companies->SetIndexNr(0);
        // The first company record is edited, not added, so the base set-up must have stored one.
        companies->First();
        companies->Edit();
        // The record holds the folders with a closing slash, the members without one; the helpers
        // below add it themselves.
        companies->SetFieldText(92, m_import + QStringLiteral("/"));
        companies->SetFieldText(67, m_exchange + QStringLiteral("/"));
        companies->SetFieldText(17, m_send + QStringLiteral("/"));
        companies->Post();
    }
    void TearDown() override
    {
        // The clock is shared by the whole program and would otherwise stand still in later tests
        // too.
        ResetProgramClock();
        OrdersTest::TearDown();
    }

    // The fields padded to the widths, joined.
    static QString FixedLine(std::span<const int> widths, const std::map<int, QString> &fields)
    {
        QString line;
        for (int f = 1; f <= int(widths.size()); ++f) {
            const auto it = fields.find(f);
            line += PadRight(it == fields.end() ? QString() : it->second,
                std::uint16_t(widths[std::size_t(f - 1)]), QLatin1Char(' '));
        }
        return line;
    }
    void WriteImport(const QString &name, const QStringList &lines)
    {
        // Opening for writing empties an existing file, so a second call with the same name
        // replaces the first.
        QFile file(m_import + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }
    QStringList ErrorLines()
    {
        QFile file(m_exchange + QStringLiteral("/IMPORTFOUTEN.TXT"));
        // No error file gives the same empty list as an empty one.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder decoder("windows-1252");
        QStringList lines = QString(decoder(file.readAll())).split(QStringLiteral("\r\n"));
        // Drops the empty piece behind the last line end.
        lines.removeAll(QString());
        return lines;
    }
    // An error line as the run of 15-12-2026 10:30 writes it.
    static QString ErrorLine(const QString &tag, const QString &reason, const QString &record)
    {
        // The parts are 13, 13 and 30 characters wide, so the record starts after 56. Longer texts
        // are not cut and would shift it.
        return tag.leftJustified(13) + QStringLiteral("2026121510:30") + reason.leftJustified(30) + record;
    }
    // Log lines carry a time in front.
    bool Reported(const QString &text) const
    {
        for (const QString &line : m_job.LogLines()) {
            if (line.endsWith(text)) {
                return true;
            }
        }
        return false;
    }

    QString m_import;
    QString m_exchange;
    QString m_send;
    TInvisibleBzg m_job { QStringLiteral("test"), 1 };
};

} // namespace orders_test
