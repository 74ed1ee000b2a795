#pragma once

// A data directory for the take-over tests (the master-data fixture: the
// dictionary's tables, recorded messages, a log file) with the take-over
// folder, and export files written as the exporter writes them: Windows-1252,
// CR LF, a title line first.

#include "masters/takeover/order_assist_module.h"
#include "masters/tests/masters_test_support.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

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
