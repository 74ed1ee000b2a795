#pragma once

// A data directory for the relation tests: made once per test run from
// the repository's dictionary, completed with the neighbouring tables the
// relation code reads (countries, auction centres, contacts, orders) where
// the repository does not define them yet, then copied for each test.

#include "masters_test_support.h"
#include "testing/shared_test_folder.h"

#include <QRegularExpression>
#include <QTextStream>

#include <set>

namespace relations_test {

// The dictionary folder: the repository's files, and the neighbour tables
// of the fixture that none of them defines.
inline QString RelationsDictionaryFolder(const QString &root)
{
    const QString folder = root + QStringLiteral("/dictionary/");
    QDir().mkpath(folder);
    std::set<QString> defined;
    const QDir source(masters_test::SourceDictionaryFolder());
    for (const QString &name : source.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile::copy(source.absoluteFilePath(name), folder + name);
        QFile file(source.absoluteFilePath(name));
        file.open(QIODevice::ReadOnly);
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.size() > 13 && line.mid(9, 4) == QLatin1String("A   ")) {
                defined.insert(line.left(8).trimmed());
            }
        }
    }
    QFile extra(plonix::testing::FixtureDir() + QStringLiteral("/relations_neighbour_tables.txt"));
    extra.open(QIODevice::ReadOnly);
    QString kept;
    for (const QString &line : QString::fromUtf8(extra.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty() ||
            defined.count(line.left(8).trimmed()) == 0) {
            kept += line + QLatin1Char('\n');
        }
    }
    QFile out(folder + QStringLiteral("zz_relations_test_neighbours.txt"));
    out.open(QIODevice::WriteOnly);
    out.write(kept.toUtf8());
    return folder;
}

// The relation template, made once per test run (SharedTestFolder).
inline QString RelationsTemplateDirectory(QString *error)
{
    const auto make = [](const QString &root, QString *failure) {
        UnitGlobsInitialization();
        const QString data = root + QStringLiteral("/Bedrijf/Data/");
        const bool made = CreateDataDirectory(data, RelationsDictionaryFolder(root), failure);
        TheDictionaryTable.reset();
        DataDirectory.clear();
        return made ? data : QString();
    };
    return plonix::testing::SharedTestFolder(QStringLiteral("masters-relations"), make, error);
}

class RelationsTest : public masters_test::MastersTest {
protected:
    // The master fixture's set-up, on the relation template.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = RelationsTemplateDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        const QString notCopied = plonix::testing::CopyDataFiles(source, m_dir.DataDir());
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        SetTableMessageHandler(
            [this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok) << m_tableMessages.join(QLatin1Char('\n')).toStdString();
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        if (OpenTable(QStringLiteral("INSTEL"))->IsEmpty()) {
            AddRecord(QStringLiteral("INSTEL"), {});
        }
    }

    static QString Num(int n, int width = 6) { return QString::number(n).rightJustified(width, QLatin1Char(' ')); }

    // A relation with the given fields besides its number.
    void AddRelation(int number, std::map<int, QString> fields)
    {
        fields[1] = Num(number);
        AddRecord(QStringLiteral("RELATIE"), fields);
    }

    // Field n of the relation with the number, padded; "<none>" when absent.
    QString RelationField(int number, int n)
    {
        auto table = OpenTable(QStringLiteral("RELATIE"));
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == Num(number)) {
                return table->GetFieldPadded(n);
            }
        }
        return QStringLiteral("<none>");
    }

    // The numbers of the relations that are not blank, in record order.
    QStringList RelationNumbers()
    {
        QStringList numbers;
        auto table = OpenTable(QStringLiteral("RELATIE"));
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                numbers.append(table->GetFieldPadded(1).trimmed());
            }
        }
        return numbers;
    }

    // Rows of a table whose field `field` holds the text, as "f1|f2|..."
    // of the listed fields (trimmed).
    QStringList Rows(const QString &name, std::initializer_list<int> fields)
    {
        QStringList rows;
        auto table = OpenTable(name);
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1).trimmed().isEmpty()) {
                continue;
            }
            QStringList parts;
            for (int f : fields) {
                parts.append(table->GetFieldPadded(f).trimmed());
            }
            rows.append(parts.join(QLatin1Char('|')));
        }
        return rows;
    }

    void AddRelationType(const char *code, const char *switches)
    {
        std::map<int, QString> fields{{1, QString::fromUtf8(code)}, {2, QString::fromUtf8(code)}};
        for (int i = 0; i < 6; ++i) {
            fields[3 + i] = QString(QLatin1Char(switches[i]));
        }
        AddRecord(QStringLiteral("RELTYP"), fields);
    }
};

} // namespace relations_test
