// The web-shop upload file: written into a real data directory's export
// folder and read back line by line; photos are made by the test.

#include "edi/cycle/tests/cycle_test_support.h"
#include "florecom/webshop_export.h"

#include <QImage>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// The offer's key as other tables hold it: the company in three characters, then the number
// right-aligned in six, so "001" and "     5" make nine characters. The spaces count, because
// AddOffer stores the same two parts in fields 1 and 2 of AANB and this joined form in field 1 of
// AANBR.
const QString kOffer = u"001     5"_s;

// Fixture that fills the tables through the Add helpers, runs the export through Export and then
// checks two results: the file, through Records, and the marks the export leaves in the tables,
// through Relation, Offer and Product. The readers open their table anew on every call, so they
// see what the exporter posted and not an older copy of a record.
class WebshopExportTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // Both paths end in a slash because file names are appended to them directly, here and in
        // the tests.
        m_export = m_dir.Root() + u"/IBS/"_s;
        m_photos = m_dir.Root() + u"/Fotos/"_s;
        QDir().mkpath(m_export);
        QDir().mkpath(m_photos);
        // The base SetUp has to come first, since it provides the data directory used here. The
        // exporter is told its export folder, file name and photo folder through these three
        // INSTEL fields; emptying field 51 later is how a test takes a setting away.
        SetField(u"INSTEL"_s, 50, m_export);
        SetField(u"INSTEL"_s, 51, u"IBSEXPORT.TXT"_s);
        SetField(u"INSTEL"_s, 52, m_photos);
    }

    // Stores a relation with "J" in field 60, which marks it as waiting for export; a successful
    // export turns it into "N". The number is padded to six characters, "10" becoming "    10",
    // and Relation and SetRelation must pad the same way to find it.
    void AddRelation(
        const QString &number, const QString &name, const QString &login, const QString &password, const QString &email)
    {
        Add(u"RELATIE"_s,
            { { 1, number.rightJustified(6) }, { 3, name }, { 57, login }, { 58, password }, { 59, email },
                { 60, u"J"_s } });
    }
    // An offer of company 001, number 5, to buyers' group "WEB", with one
    // line of product 100.
    void AddOffer(std::map<int, QString> fields)
    {
        // The map is a copy, so the caller passes just the fields its test is about. The four set
        // here win over the same fields from the caller, which keeps the offer in step with the
        // line, currency and group records below.
        fields[1] = u"001"_s;
        fields[2] = u"     5"_s;
        fields[9] = u"EUR"_s;
        fields[18] = u"WEB"_s;
        Add(u"AANB"_s, fields);
        Add(u"AANBR"_s,
            { { 1, kOffer }, { 2, u"   1"_s }, { 3, u"    100"_s }, { 4, u"Roos Avalanche"_s }, { 6, u"      10"_s },
                { 10, u"      50"_s }, { 11, u"       4"_s }, { 12, u"       3"_s }, { 13, u"      0.45"_s },
                { 15, u"Mooi; vers"_s } });
        Add(u"VALUTA"_s, { { 1, u"EUR"_s }, { 2, u"Euro"_s }, { 3, u"978"_s } });
        // Members 12 and 10 are added in that order while the tests expect 10 before 12, so the
        // export has to sort them. Member 11 is in another group and must not show up. Two
        // members, with a header and a line record for each, make the four records the offer tests
        // count.
        Add(u"RELMCD"_s, { { 1, u"    12"_s }, { 2, u"WEB"_s } });
        Add(u"RELMCD"_s, { { 1, u"    10"_s }, { 2, u"WEB"_s } });
        Add(u"RELMCD"_s, { { 1, u"    11"_s }, { 2, u"ANDERS"_s } });
        // The padded values link the records: product 100 points to 123, that to group ROS and so
        // to the name "Rozen", while field 71 points to photo 1 and its file roos.jpg. Changing
        // one of these keys breaks the chain that the expected line record relies on.
        Add(u"PROD"_s, { { 1, u"    100"_s }, { 2, u"   123"_s }, { 3, u"Roos Avalanche"_s }, { 71, u"     1"_s } });
        Add(u"VBNPROD"_s, { { 1, u"   123"_s }, { 2, u"ROS"_s }, { 3, u"Rosa"_s } });
        Add(u"VBNPGRP"_s, { { 1, u"ROS"_s }, { 2, u"Rozen"_s } });
        Add(u"FOTO"_s, { { 1, u"     1"_s }, { 3, u"roos.jpg"_s } });
    }

    // The records of the export file; the file's lines end in CR LF.
    QStringList Records() const
    {
        // A missing file and an empty one both give an empty list, so an empty result doesn't tell
        // whether a file was made.
        QFile file(m_export + u"IBSEXPORT.TXT"_s);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        QStringList lines = QString::fromLatin1(bytes).split(u"\r\n"_s);
        // The text ends in CR LF, so the split leaves one empty string after the last record; it
        // is dropped here.
        lines.removeLast();
        return lines;
    }
    // Stands in for the upload taking the file. Without it the next run adds its records behind
    // those already there, and Records would return both.
    void RemoveExportFile() { QFile::remove(m_export + u"IBSEXPORT.TXT"_s); }

    // Makes a new exporter for each run, so the result counts the records of this run and not
    // those an earlier run left in the file.
    int Export(bool full, bool busy = false)
    {
        TExporteerIBS exporter(nullptr);
        exporter.Run(busy);
        exporter.WriteExportFile(full);
        return exporter.RecordsWritten();
    }
    QString Relation(const QString &number, int field)
    {
        auto table = Open(u"RELATIE"_s);
        table->SetIndexNr(1);
        const QString key[1] = { number.rightJustified(6) };
        // A relation that isn't found gives "?", so it can't pass for one whose field is empty.
        return table->FindKeyFields(key, TKeyFields { 1, 1 }) ? table->GetFieldText(field).trimmed() : u"?"_s;
    }
    void SetRelation(const QString &number, int field, const QString &text)
    {
        auto table = Open(u"RELATIE"_s);
        table->SetIndexNr(1);
        const QString key[1] = { number.rightJustified(6) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 1, 1 }));
        table->SetFieldAndPost(field, text);
    }
    // Reads the first record without a key, which suits tests that store a single offer. SetOffer
    // and Product work the same way.
    QString Offer(int field)
    {
        auto table = Open(u"AANB"_s);
        table->First();
        return table->GetFieldText(field).trimmed();
    }
    void SetOffer(int field, const QString &text)
    {
        auto table = Open(u"AANB"_s);
        table->First();
        table->SetFieldAndPost(field, text);
    }
    QString Product(int field)
    {
        auto table = Open(u"PROD"_s);
        table->First();
        return table->GetFieldText(field).trimmed();
    }
    QStringList Messages() const { return m_interaction->Get().MessageTexts(); }

    QString m_export;
    QString m_photos;
};

TEST_F(WebshopExportTest, AccountsGoOnceAndAgainOnlyWhenChangedAPasswordChangeDeletesTheOldAccount)
{
    AddRelation(u"10"_s, u"Bloemen; Jansen"_s, u"jansen"_s, u"geheim1"_s, u"j@jansen.nl"_s);
    AddRelation(u"11"_s, u"Zonder wachtwoord"_s, u"piet"_s, QString(), u"p@piet.nl"_s);

    EXPECT_EQ(Export(false), 1);
    // The semicolon separates the fields of a record, so the one in "Bloemen; Jansen" has to go or
    // the later fields would shift one place.
    EXPECT_EQ(Records(), QStringList { u"Klant;Add;jansen;geheim1;Bloemen Jansen;10;j@jansen.nl"_s });
    EXPECT_EQ(Relation(u"10"_s, 60), u"N"_s);
    // The password as sent is kept in field 62, next to the login in 61 and the e-mail address in
    // 63. The delete record further on needs it once field 58 holds a new one.
    EXPECT_EQ(Relation(u"10"_s, 62), u"geheim1"_s);
    EXPECT_EQ(Relation(u"11"_s, 60), u"J"_s) << "an incomplete account is not exported";
    // The shop reads the passwords; nobody else may.
    struct stat info { };
    ASSERT_EQ(stat(QFile::encodeName(m_export + u"IBSEXPORT.TXT"_s).constData(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Nothing changed: nothing new, the earlier records stay in front.
    EXPECT_EQ(Export(false), 0);
    EXPECT_EQ(Records().size(), 1);
    RemoveExportFile();

    // A new password: the shop's old account goes, the new one comes.
    SetRelation(u"10"_s, 58, u"nieuw2"_s);
    SetRelation(u"10"_s, 60, u"J"_s);
    EXPECT_EQ(Export(false), 2);
    // The delete carries geheim1, which by now is found just in field 62. Both records name login
    // jansen, so the delete must come first; the other way round the shop would end by removing
    // the new account.
    EXPECT_EQ(Records(),
        (QStringList { u"Klant;Del;jansen;geheim1;Bloemen Jansen;10;j@jansen.nl"_s,
            u"Klant;Add;jansen;nieuw2;Bloemen Jansen;10;j@jansen.nl"_s }));
    EXPECT_EQ(Relation(u"10"_s, 62), u"nieuw2"_s);
    RemoveExportFile();

    // The e-mail address cleared, login and password as exported: nothing
    // is written and the shop's account is remembered as it was.
    SetRelation(u"10"_s, 59, QString());
    SetRelation(u"10"_s, 60, u"J"_s);
    EXPECT_EQ(Export(false), 0);
    EXPECT_TRUE(Records().isEmpty());
    EXPECT_EQ(Relation(u"10"_s, 63), u"j@jansen.nl"_s);
    EXPECT_EQ(Relation(u"10"_s, 61), u"jansen"_s);

    // Full mode sends every complete account again.
    SetRelation(u"10"_s, 59, u"j@jansen.nl"_s);
    // With "N" in field 60 a run for changes would skip this relation, so the record must come
    // from full mode. The count stays 1 because relation 11 still has no password.
    SetRelation(u"10"_s, 60, u"N"_s);
    EXPECT_EQ(Export(true), 1);

    // Passwords belong in the export file and the relation's fields, and must not turn up in a
    // message or log. The log file is checked if it can be opened, as a run need not have made
    // one.
    for (const QString &text : Messages() + LoggedMessages()) {
        EXPECT_FALSE(text.contains(u"geheim1"_s) || text.contains(u"nieuw2"_s)) << text.toStdString();
    }
    QFile log(m_dir.Root() + u"/test.log"_s);
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = log.readAll();
        EXPECT_FALSE(bytes.contains("geheim1") || bytes.contains("nieuw2"));
    }
}

TEST_F(WebshopExportTest, OffersAreSentToTheGroupWithdrawnOnceAndSkippedWhenUnchanged)
{
    // Field 19 puts the offer on the shop with "J" and takes it off with "N". The semicolon in
    // field 13 checks that the header texts are stripped as well.
    AddOffer({ { 12, u"Tekst een"_s }, { 13, u"Tekst; twee"_s }, { 15, u"Actie"_s }, { 19, u"J"_s } });
    // Records of an earlier export that the upload has not taken yet.
    {
        QFile earlier(m_export + u"IBSEXPORT.TXT"_s);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("Klant;Add;oud;x;Oud;9;o@o.nl\r\n");
    }
    // The part of a header record after the member number, equal for both members: field 15,
    // fields 12 and 13, an empty place, then the currency and its code from VALUTA.
    const QString head = u";Actie;Tekst een;Tekst twee;;EUR;978"_s;
    // No price bands: the unit price in both prices; the photo's file is
    // missing, so its size is 200 x 200.
    const QString line = u";001     5;1;Rozen;100;Roos Avalanche;roos.jpg;200;200;10;;;3;4;50;0.45;0.45;Mooi vers"_s;

    // The count is 4 while the file holds five records, since the earlier one stays in front and
    // is not counted.
    EXPECT_EQ(Export(false), 4);
    EXPECT_EQ(Records(),
        (QStringList { u"Klant;Add;oud;x;Oud;9;o@o.nl"_s, u"AKop;Add;001     5;10"_s + head, u"AReg;Add"_s + line,
            u"AKop;Add;001     5;12"_s + head, u"AReg;Add"_s + line }));
    EXPECT_EQ(Offer(22), u"N"_s);
    EXPECT_EQ(Offer(20), QDate::currentDate().toString(u"dd-MM-yy"_s));
    EXPECT_FALSE(Offer(21).isEmpty());
    RemoveExportFile();

    // Published and unchanged: only full mode sends it.
    EXPECT_EQ(Export(false), 0);
    EXPECT_EQ(Export(true), 4);
    RemoveExportFile();

    // Taken off the shop: withdrawn for every member once, then never again.
    SetOffer(19, u"N"_s);
    EXPECT_EQ(Export(false), 4);
    const QStringList records = Records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_TRUE(records[0].startsWith(u"AKop;Del;001     5;10;"_s));
    EXPECT_TRUE(records[1].startsWith(u"AReg;Del;001     5;1;"_s));
    // Fields 20 and 21 were filled when the offer was published. The withdrawal empties them, and
    // the run after it writes nothing although field 19 is still "N".
    EXPECT_TRUE(Offer(20).isEmpty());
    EXPECT_TRUE(Offer(21).isEmpty());
    RemoveExportFile();
    EXPECT_EQ(Export(false), 0);
    EXPECT_TRUE(Records().isEmpty());
}

TEST_F(WebshopExportTest, PhotoSizesComeFromTheFileAndAnUnreadablePhotoCountsAsMissing)
{
    AddOffer({ { 19, u"J"_s } });
    // One price is stored for this line, 1.20. The record has two price places, so the first shows
    // 1.20 and the second falls back to the unit price 0.45 from the offer line.
    Add(u"AANBRPR"_s,
        { { 1, kOffer + u"   1"_s }, { 2, u"  1"_s }, { 4, u"004"_s }, { 5, u"      1.20"_s }, { 6, u"014"_s } });
    {
        auto products = Open(u"PROD"_s);
        products->First();
        // "J" in field 75 marks the product's photo as waiting to be copied; it becomes "N" once
        // the copy is in the export folder.
        products->SetFieldAndPost(75, u"J"_s);
    }
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The shop takes JPEG photos only.
    ASSERT_TRUE(photo.save(m_photos + u"roos.jpg"_s, "JPG"));

    EXPECT_EQ(Export(false), 4);
    // Record 0 is the header for member 10 and record 1 its line. value() gives an empty string
    // when there is no such record, so the size check then fails instead of the index going out of
    // range. Places 7 to 9 hold the photo name, width and height, 16 and 17 the two prices.
    const QStringList fields = Records().value(1).split(u';');
    ASSERT_EQ(fields.size(), 19) << Records().value(1).toStdString();
    EXPECT_EQ(fields.mid(7, 3), (QStringList { u"roos.jpg"_s, u"64"_s, u"48"_s }));
    EXPECT_EQ(fields.mid(16, 2), (QStringList { u"1.20"_s, u"0.45"_s })) << "a price of 0 is the unit price";
    QFile source(m_photos + u"roos.jpg"_s);
    QFile copy(m_export + u"roos.jpg"_s);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // The photo must arrive byte for byte, so it may be measured but not saved again as a new
    // JPEG.
    EXPECT_EQ(copy.readAll(), source.readAll());
    EXPECT_EQ(Product(75), u"N"_s);
    RemoveExportFile();

    // Bytes that are no picture: no size, no copy.
    QFile::remove(m_export + u"roos.jpg"_s);
    {
        QFile broken(m_photos + u"roos.jpg"_s);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("geen plaatje");
    }
    {
        auto products = Open(u"PROD"_s);
        products->First();
        products->SetFieldAndPost(75, u"J"_s);
        products->SetFieldAndPost(76, u"J"_s);
    }
    // The offer was published by the first run and hasn't changed, so full mode is needed to get
    // its records again.
    EXPECT_EQ(Export(true), 4);
    EXPECT_EQ(Records().value(1).split(u';').mid(7, 3), (QStringList { u"roos.jpg"_s, u"200"_s, u"200"_s }));
    EXPECT_FALSE(QFileInfo::exists(m_export + u"roos.jpg"_s));
    // The mark stays "J" because nothing was copied, so the photo is still waiting for a later
    // run.
    EXPECT_EQ(Product(75), u"J"_s);
}

TEST_F(WebshopExportTest, NothingIsMarkedExportedWhenTheFileCannotBePutInPlace)
{
    AddRelation(u"10"_s, u"Jansen"_s, u"jansen"_s, u"geheim1"_s, u"j@jansen.nl"_s);
    AddOffer({ { 19, u"J"_s } });
    const QByteArray earlier = "Klant;Add;oud;x;Oud;9;o@o.nl\r\n";
    {
        QFile file(m_export + u"IBSEXPORT.TXT"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    TExporteerIBS exporter(nullptr);
    // Something takes the export file's name while the export runs.
    exporter.SetBeforeMoveForTest([this] { QDir().mkdir(m_export + u"IBSEXPORT.TXT"_s); });
    exporter.WriteExportFile(false);
    // One account record and four offer records. They count as written although the file never
    // reached its place, so the count alone doesn't prove a successful export.
    EXPECT_EQ(exporter.RecordsWritten(), 5);

    // The marks may change only after the move has succeeded. Were they set sooner, these records
    // would be lost: the file lacks them and the next run would skip them as exported.
    EXPECT_EQ(Relation(u"10"_s, 60), u"J"_s);
    EXPECT_TRUE(Relation(u"10"_s, 61).isEmpty());
    EXPECT_EQ(Offer(22), QString());
    EXPECT_TRUE(Offer(20).isEmpty());
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().first(), u"Export mislukt. Verplaatsen tijdelijk bestand naar exportbestand is mislukt"_s);
    // The earlier records are kept whole, without this run's, where the
    // message says.
    const QStringList kept = QDir(m_export).entryList({ u".EXP*"_s }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1);
    QFile file(m_export + kept.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    const auto glyphs = m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_TRUE(glyphs.front().details.join(u' ').contains(kept.first()));

    // Once the name is free again the next export sends the same records.
    QDir().rmdir(m_export + u"IBSEXPORT.TXT"_s);
    EXPECT_EQ(Export(false), 5);
    EXPECT_EQ(Relation(u"10"_s, 60), u"N"_s);
    EXPECT_EQ(Offer(22), u"N"_s);
}

TEST_F(WebshopExportTest, MissingSettingsAndNothingToExportAreSaid)
{
    EXPECT_EQ(Export(false, true), 0);
    EXPECT_EQ(
        Messages(), QStringList { u"Geen relatie(s), artikellijstregels of foto's aangetroffen om te exporteren"_s });
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no file left behind";

    // Clearing the earlier message lets the next check compare the whole list. Just the file name
    // is emptied after this; the folder is still set, and one missing setting is enough to stop
    // the export.
    m_interaction->Get().Clear();
    SetField(u"INSTEL"_s, 51, QString());
    EXPECT_EQ(Export(false, true), 0);
    EXPECT_EQ(Messages(),
        QStringList {
            u"Directory exportbestanden IBS en/of Exportbestand IBS niet opgegeven in systeeminstellingen"_s });
}

} // namespace

namespace {

TEST_F(WebshopExportTest, TheQuestionWindowsStartAsksFirstAndAnswerAMeansFullMode)
{
    AddRelation(u"10"_s, u"Jansen"_s, u"jansen"_s, u"geheim1"_s, u"j@jansen.nl"_s);
    // Makes the relation look exported already: no waiting mark, and the same login and password
    // remembered. That is what separates the "W" start, which skips it, from the "A" start, which
    // sends it.
    SetRelation(u"10"_s, 60, u"N"_s);
    SetRelation(u"10"_s, 61, u"jansen"_s);
    SetRelation(u"10"_s, 62, u"geheim1"_s);

    // One answer is used per start: no for the first, yes for the other two. Declining returns
    // false and writes nothing, while the "W" start returns true even though it finds nothing to
    // send.
    m_interaction->Get().AddAnswers({ kChoiceSecond, kChoiceFirst, kChoiceFirst });
    EXPECT_FALSE(StartIbsExport(nullptr, u"A"_s));
    EXPECT_TRUE(Records().isEmpty());
    const auto questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"Beginnen met Klaarzetten gegevens voor IBS?"_s);
    EXPECT_EQ(questions[0].question.defaultButton, kChoiceFirst); // "Ja" preselected

    // Changes only: the exported, unchanged account stays out.
    EXPECT_TRUE(StartIbsExport(nullptr, u"W"_s));
    EXPECT_TRUE(Records().isEmpty());
    EXPECT_TRUE(StartIbsExport(nullptr, u"A"_s));
    EXPECT_EQ(Records(), QStringList { u"Klant;Add;jansen;geheim1;Jansen;10;j@jansen.nl"_s });
    EXPECT_FALSE(m_interaction->Get().ShownOf(TShownItem::What::ProgressStart).empty());
}

TEST_F(WebshopExportTest, ACancelledExportKeepsAndMarksOnlyWhatItWrote)
{
    AddRelation(u"10"_s, u"Jansen"_s, u"jansen"_s, u"geheim1"_s, u"j@jansen.nl"_s);
    AddRelation(u"11"_s, u"Pietersen"_s, u"piet"_s, u"geheim2"_s, u"p@piet.nl"_s);
    AddOffer({ { 19, u"J"_s } });
    // The first step starts the relations, the second comes with the first
    // relation: Esc there stops before the second.
    m_interaction->Get().CancelAtStep(2);

    TExporteerIBS exporter(nullptr);
    exporter.Run(true);
    exporter.WriteExportFile(false);
    EXPECT_TRUE(exporter.Cancelled());
    // A cancelled run still puts its file in place and marks relation 10, which is in it. Relation
    // 11 keeps its "J" and so stays waiting for the next export.
    EXPECT_EQ(Records(), QStringList { u"Klant;Add;jansen;geheim1;Jansen;10;j@jansen.nl"_s });
    EXPECT_EQ(Relation(u"10"_s, 60), u"N"_s);
    EXPECT_EQ(Relation(u"11"_s, 60), u"J"_s);
    EXPECT_TRUE(Offer(20).isEmpty()) << "the offers were not reached";
}

} // namespace
