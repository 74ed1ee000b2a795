// The standard layouts beside the dictionary: read from their files,
// installed into FORMLR (forms) and ETIKS (labels) of a new data directory once (a layout the grower
// has is never replaced), and every reference of every layout names a
// definition and has the room of the table field it prints.

#include "core/standard_layouts.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tests/template_data_directory.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QString StandardFolder() { return plonix::testing::SourcePath(u"dictionary"_s); }

class StandardLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        ASSERT_EQ(plonix::testing::UseTemplateDataDirectory(m_dir.DataDir()), QString());
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }
    // The stored record of (form, layout): fields 1 to 8 as stored; empty
    // when there is none.
    static QStringList Stored(const QString &form, const QString &layout, const QString &name = u"FORMLR"_s)
    {
        auto table = plonix::testing::OpenDataTable(name);
        const std::array<QString, 2> key{form.leftJustified(10), layout.leftJustified(3)};
        if (!table->FindKeyValues(key)) {
            return {};
        }
        const bool label = name == u"ETIKS"_s;
        QStringList fields;
        for (int field = 1; field <= (label ? 13 : 8); ++field) {
            // The texts are memos: read whole.
            const bool memo = label ? field == 11 || field == 12 : field == 6 || field == 7;
            fields << (memo ? table->GetFieldText(field) : table->GetFieldPadded(field));
        }
        return fields;
    }
    static int Count(const QString &name = u"FORMLR"_s)
    {
        auto table = plonix::testing::OpenDataTable(name);
        int count = 0;
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            ++count;
        }
        return count;
    }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(StandardLayoutsTest, EveryLayoutGoesInOnceAndTheGrowersOwnStays)
{
    QString error;
    const std::vector<TStandardLayout> layouts = ReadStandardLayouts(StandardFolder(), &error);
    ASSERT_EQ(error, QString());
    ASSERT_GT(layouts.size(), 30u);

    // The grower's own docket layout, made before.
    {
        auto table = plonix::testing::OpenDataTable(u"FORMLR"_s);
        table->Append();
        table->SetFieldText(1, u"AFBON"_s);
        table->SetFieldText(2, u"ALG"_s);
        table->SetFieldText(6, u"Eigen=(EIGEN)\r\n"_s);
        table->SetFieldText(7, u"//KOP\r\n@1\r\n"_s);
        table->Post();
    }
    // The grower's own plant-passport label, made before.
    {
        auto table = plonix::testing::OpenDataTable(u"ETIKS"_s);
        table->Append();
        table->SetFieldText(1, u"EEGPLPASP"_s);
        table->SetFieldText(2, u"ALG"_s);
        table->SetFieldText(11, u"Eigen=(EIGEN)\r\n"_s);
        table->SetFieldText(12, u"@1\r\n"_s);
        table->Post();
    }
    int forms = 0;
    int labels = 0;
    for (const TStandardLayout &layout : layouts) {
        ++(layout.table == u"ETIKS"_s ? labels : forms);
    }
    ASSERT_EQ(forms + labels, int(layouts.size()));
    ASSERT_GE(labels, 2);
    int added = -1;
    ASSERT_TRUE(InstallStandardLayouts(DataDirectory, StandardFolder(), &error, &added)) << error.toStdString();
    EXPECT_EQ(added, int(layouts.size()) - 2);
    EXPECT_EQ(Count(), forms);
    EXPECT_EQ(Count(u"ETIKS"_s), labels);
    EXPECT_EQ(Stored(u"AFBON"_s, u"ALG"_s).value(5), u"Eigen=(EIGEN)\r\n"_s);
    EXPECT_EQ(Stored(u"EEGPLPASP"_s, u"ALG"_s, u"ETIKS"_s).value(10), u"Eigen=(EIGEN)\r\n"_s);

    // Each record as its file gives it: the codes padded to their fields,
    // the texts line by line with CR LF.
    for (const TStandardLayout &layout : layouts) {
        if ((layout.formCode == u"AFBON"_s || layout.formCode == u"EEGPLPASP"_s) && layout.layoutCode == u"ALG"_s) {
            continue;
        }
        SCOPED_TRACE(QString(layout.formCode + u" "_s + layout.layoutCode).toStdString());
        const bool label = layout.table == u"ETIKS"_s;
        const QStringList stored = Stored(layout.formCode, layout.layoutCode, layout.table);
        ASSERT_EQ(stored.size(), label ? 13 : 8);
        EXPECT_EQ(stored[0], layout.formCode.leftJustified(10));
        EXPECT_EQ(stored[1], layout.layoutCode.leftJustified(3));
        EXPECT_EQ(stored[label ? 10 : 5], QString(layout.definitions.join(u"\r\n"_s) + u"\r\n"_s));
        EXPECT_EQ(stored[label ? 11 : 6], QString(layout.lines.join(u"\r\n"_s) + u"\r\n"_s));
    }
    // "RC_" in the file is the layout code "RC " of the overview kind.
    EXPECT_EQ(Stored(u"OVZSAMENST"_s, u"RC "_s).value(1), u"RC "_s);
    // The label grid of the product label: 2 across, 8 rows of 105 x 37 mm
    // from the left margin on, the numbers right-aligned in their fields.
    const QStringList product = Stored(u"PRODETIKET"_s, u"ALG"_s, u"ETIKS"_s);
    ASSERT_EQ(product.size(), 13);
    {
        auto table = plonix::testing::OpenDataTable(u"ETIKS"_s);
        EXPECT_EQ(product[2], u"Productetiket"_s.leftJustified(table->FieldSize(3)));
        const char *grid[] = {"37", "0", "105", "8", "2"};
        for (int field = 6; field <= 10; ++field) {
            const QString &stored = product[field - 1];
            EXPECT_GE(stored.size(), 3) << field;
            EXPECT_EQ(stored, QString::fromUtf8(grid[field - 6]).rightJustified(stored.size())) << field;
        }
    }

    // A second run adds nothing.
    ASSERT_TRUE(InstallStandardLayouts(DataDirectory, StandardFolder(), &error, &added));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(Count(), forms);
    EXPECT_EQ(Count(u"ETIKS"_s), labels);
}

// The documents and reports the programs print, each with the layout
// code(s) its print job opens.
TEST_F(StandardLayoutsTest, EveryDocumentAndReportHasItsLayout)
{
    QString error;
    QSet<QString> keys;
    for (const TStandardLayout &layout : ReadStandardLayouts(StandardFolder(), &error)) {
        keys.insert(layout.formCode + u"|"_s + layout.layoutCode);
    }
    ASSERT_EQ(error, QString());
    const char *expected[] = {
        "FACTUUR|ALG", "FACTUUR|PDF", "FACTUUR|KPI", "ARCFAK|ALG", "ORDBEV|ALG", "ORDBEV|FAX", "RAAPLIJST|ALG",
        "RAAPLIJST|PFI", "AFBON|ALG", "AFBON|PDF", "AFBON_FX|ALG", "FLECORD|ALG", "OV_ORDERS|ALG", "OV_AVBRF|FLP",
        "ARCAFLB|ALG", "AVBRF|A4F", "OV_V_REL|ALG", "OV_V_PROD|ALG", "OV_V_VBNP|ALG", "OV_V_RC|ALG", "OV_PROD|ALG",
        "OV_FUSTEN|ALG", "OV_MEDW|ALG", "RELRELTP|ALG", "RELMCD|ALG", "VOORRD|ALG", "VERKOVZ|ALG", "OVZTM2|ALG",
        "OVZTM2WT|ALG", "DAGAFS|ALG", "DAGAFFP|ALG", "OV_AFG_DGF|ALG", "AANB|ALG", "AANB_FX|ALG",
        "OVZSAMENST|ORL", "OVZSAMENST|VRL", "OVZSAMENST|REL", "OVZSAMENST|OPR", "OVZSAMENST|VPR", "OVZSAMENST|PRO",
        "OVZSAMENST|ORC", "OVZSAMENST|VRC", "OVZSAMENST|RC ", "OVZSAMENST|PW ", "OVZSAMENST|2JR", "OVZSAMENST|2JP",
        "OVZSAMENST|2JC", "BESTEL|ALG", "BESTELFX|ALG", "OV_DCSAL|ALG", "OV_TR_PL|ALG", "OV_TR_PL|FAX", "IBS|EML",
        "RAKSTICKER|RAA", "RAKSTICKER|AKR", "RAKSTICKER|TRS", "RAKST_FX|RAA", "RAKST_FX|AKR", "RAKST_FX|TRS",
        "AVBRF|A4V", "AVBRF|A4W", "AVBRF|AVN", "AVBRF|AVO", "AVBRF|VRM", "AVBRF|A42"};
    for (const char *key : expected) {
        EXPECT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    }
    // The labels: the plant passport and the order product labels open
    // their label with layout code "ALG".
    QSet<QString> labels;
    for (const TStandardLayout &layout : ReadStandardLayouts(StandardFolder(), &error)) {
        if (layout.table == u"ETIKS"_s) {
            labels.insert(layout.formCode + u"|"_s + layout.layoutCode);
        }
    }
    EXPECT_EQ(labels, (QSet<QString>{u"EEGPLPASP|ALG"_s, u"PRODETIKET|ALG"_s}));
}

// A reference prints its value from its own column on, and a value
// longer than the reference overwrites what follows it ("Vanaf @2    T/m"
// printed "m" for "T/m"): the next text of the line must stand at least
// the field's width from the reference. Every definition must be of a
// keyword or of a table with that field.
TEST_F(StandardLayoutsTest, EveryReferenceNamesADefinitionAndHasTheRoomOfItsField)
{
    const QSet<QString> keywords{u"DBVELD"_s, u"PROGWAARDE"_s, u"TEKST"_s,   u"DATUM"_s,     u"TEKEN"_s,
                                 u"FONT"_s,   u"BAK"_s,        u"ALS"_s,     u"PLAK"_s,      u"KNIP"_s,
                                 u"SOM"_s,    u"PRODUKT"_s,    u"DELING"_s,  u"TOTAAL"_s,    u"SUBTOTAAL"_s,
                                 u"TRIM"_s,   u"PAGINA"_s,     u"CODE"_s,    u"BEST2PRINTER"_s, u"POSOFFSET"_s,
                                 u"VERBERG"_s, u"LAYOUTVERWIJZING"_s};
    std::map<QString, std::unique_ptr<TDbfTb>> tables;
    auto fieldWidth = [&tables](const QString &table, int field) -> int {
        auto found = tables.find(table);
        if (found == tables.end()) {
            if (!QFileInfo::exists(DataDirectory + table + u".DBF"_s)) {
                return -1;
            }
            found = tables.emplace(table, plonix::testing::OpenDataTable(table)).first;
        }
        return field >= 1 && field <= found->second->FieldCount() ? found->second->FieldSize(field) : -1;
    };
    QString error;
    const std::vector<TStandardLayout> layouts = ReadStandardLayouts(StandardFolder(), &error);
    ASSERT_EQ(error, QString());
    const QRegularExpression reference(u"[@\u00bb\u00ab](\\d{1,3})"_s);
    for (const TStandardLayout &layout : layouts) {
        SCOPED_TRACE(QString(layout.formCode + u" "_s + layout.layoutCode + u" "_s + layout.source).toStdString());
        std::vector<int> widths;  // per marker: the field width, 0 when not a field
        for (const QString &definition : layout.definitions) {
            const int is = definition.indexOf(u'=');
            ASSERT_GT(is, 0) << definition.toStdString();
            const QString body = definition.mid(is + 1);
            if (body.startsWith(u'(')) {
                widths.push_back(0);
                continue;
            }
            const QStringList parts = body.section(u' ', 0, 0).split(u',');
            if (keywords.contains(parts[0])) {
                ASSERT_EQ(parts[0], parts[0].toUpper());
                widths.push_back(parts[0] == u"DBVELD"_s ? fieldWidth(parts.value(1).toUpper(), parts.value(2).toInt())
                                                          : 0);
                continue;
            }
            const int width = fieldWidth(parts[0].toUpper(), parts.value(1).toInt());
            EXPECT_GT(width, 0) << "no table field: " << definition.toStdString();
            widths.push_back(width);
        }
        for (const QString &line : layout.lines) {
            if (line.trimmed().startsWith(u"//"_s)) {
                continue;
            }
            for (auto match = reference.globalMatch(line); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                const int marker = m.captured(1).toInt();
                ASSERT_GE(marker, 1) << line.toStdString();
                ASSERT_LE(marker, int(widths.size())) << "no definition " << marker << ": " << line.toStdString();
                const int width = widths[std::size_t(marker - 1)];
                int next = int(m.capturedEnd());
                while (next < line.size() && line[next] == u' ') {
                    ++next;
                }
                if (width > 0 && next < line.size()) {
                    EXPECT_GE(next - int(m.capturedStart()), width)
                        << "marker " << marker << " has " << width << " characters: " << line.toStdString();
                }
            }
        }
    }
}

TEST(StandardLayoutFilesTest, AFaultyFileIsReportedWithItsLineAndNothingIsRead)
{
    struct TCase {
        const char *text;
        const char *message;
    };
    const TCase cases[] = {
        {"=== LAYOUT FORMULIERCODE1 ALG\n--- VELDEN\n", "Ongeldige lay-outkop in "},
        {"=== LAYOUT A ALG\nBREEDTE=3\n", "Onbekende instelling in "},
        {"=== ETIKET A ALG\nBREEDTE=105\nDIKTE=3\n", "Onbekende instelling in "},
        {"=== ETIKET A ALG\n--- REGELS\n@1\n=== ETIKET A ALG\n", "staat twee keer in de standaardlay-outs"},
        {"--- VELDEN\nA=(x)\n", "Ongeldige regel in "},
        {"=== LAYOUT A ALG\n--- REGELS\n//KOP\n=== LAYOUT A ALG\n", "staat twee keer in de standaardlay-outs"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir folder;
        QFile file(folder.filePath(u"fout.lay"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        QString error;
        EXPECT_TRUE(ReadStandardLayouts(folder.path(), &error).empty());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(u"fout.lay"_s)) << error.toStdString();
    }
}

}  // namespace
