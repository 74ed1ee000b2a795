// The data-version update's steps of the company tables: registered under
// the names the update knows, once however often start-up installs them,
// and each doing its one conversion.

#include "core/data_version_update.h"
#include "core/tables/send_status.h"
#include "masters/auctions.h"
#include "masters/company_services.h"
#include "masters/conversion_steps.h"
#include "masters/system_settings.h"
#include "masters/tests/masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Registers the conversion steps in a registry of the test's own, runs them by name and then reads
// the tables to see what each one changed. Run looks a step up among those of the Convert phase,
// so RegisterMastersConversionSteps has to come first in a test. Only the first test also touches
// the program-wide registry and hooks, and it clears the hooks again at its end. The other tests
// prepare records or files, run the steps and check settings, auction groups, delivery locations
// or auctions.
class ConversionStepsTest : public MastersTest {
protected:
    bool Run(const QString &name)
    {
        for (const TVersionConversion *step : m_registry.Steps(TConversionPhase::Convert)) {
            if (step->name == name) {
                return step->run();
            }
        }
        // An unknown name fails the test here with the name in the message, so a false from Run is
        // not mistaken for a step that ran and failed.
        ADD_FAILURE() << "not registered: " << name.toStdString();
        return false;
    }
    TVersionConversionRegistry m_registry;
};

TEST_F(ConversionStepsTest, EveryStepOfTheseTablesIsRegisteredOnce)
{
    RegisterMastersConversionSteps(m_registry);
    // Registering again must pass over the steps that are already there instead of throwing on a
    // duplicate name.
    ASSERT_NO_THROW(RegisterMastersConversionSteps(m_registry));
    const QStringList ours { u"SystemSetting102 FEC010102.ZIP"_s, u"SystemSettings123124"_s,
        u"SystemSettings102125 FEC010103.ZIP"_s, u"AuctionGroupsRheinMaasUpdate"_s, u"SystemSetting128 FEC040101.ZIP"_s,
        u"FetchDeliveryNoteNumbersIfNeeded"_s, u"RunDeliveryLocationTextUpdate"_s, u"SystemSetting102 FEC010104.ZIP"_s,
        u"EnsurePlantconnectAuction"_s, u"AuctionGroupsBleiswijkUpdate"_s, u"ConvertAuctionGroupLocations"_s,
        u"WriteNumberServiceUrl"_s, u"ApplySearchWindowRowCounts"_s };
    const QStringList missing = MissingConversionSteps(m_registry);
    for (const QString &name : ours) {
        EXPECT_TRUE(m_registry.Contains(name)) << name.toStdString();
        for (const QString &entry : missing) {
            // An entry can have other text in front of the step's name, so only its end is
            // compared.
            EXPECT_FALSE(entry.endsWith(name)) << entry.toStdString();
        }
    }
    // Each under the version the update knows it by.
    for (const TKnownConversionStep &known : KnownConversionStepTable()) {
        for (const TVersionConversion *step : m_registry.Steps(TConversionPhase::Convert)) {
            if (step->name == known.name) {
                EXPECT_EQ(step->version, known.version) << known.name.toStdString();
            }
        }
    }
    // The program's start-up installs them in its own registry.
    InstallCompanyServices();
    // Installing twice stands for a start-up that runs more than once in the same process.
    InstallCompanyServices();
    EXPECT_TRUE(VersionConversions().Contains(u"ConvertAuctionGroupLocations"_s));
    // The providers, setter and hooks belong to the whole process, not to this fixture; they are
    // emptied so that later tests do not run with them.
    SetCompanyPathProviders(TCompanyPathProviders());
    SetCommunicationStatusFlagSetter({});
    SetPhotoServiceHooks(TPhotoServiceHooks());
}

TEST_F(ConversionStepsTest, SettingStepsWriteTheirValuesInVersionOrder)
{
    RegisterMastersConversionSteps(m_registry);
    // The order matters: several steps carry setting 102 in their name, and the value that remains
    // is that of the last one run.
    for (const TVersionConversion *step : m_registry.StepsDue(TConversionPhase::Convert, u"7.1.1.6"_s)) {
        // The prefix also covers the names that begin with "SystemSettings"; the other steps due
        // are left out.
        if (step->name.startsWith(u"SystemSetting"_s)) {
            ASSERT_TRUE(step->run()) << step->name.toStdString();
        }
    }
    EXPECT_EQ(GetSystemSetting(nullptr, 102).trimmed(), u"FEC010104.ZIP"_s);
    EXPECT_EQ(GetSystemSetting(nullptr, 123).trimmed(), u"J"_s);
    EXPECT_EQ(GetSystemSetting(nullptr, 124).trimmed(), u"N"_s);
    // Compared without trimming, because the leading blank is part of the stored value.
    EXPECT_EQ(GetSystemSetting(nullptr, 125).left(2), u" 3"_s);
    EXPECT_EQ(GetSystemSetting(nullptr, 128).trimmed(), u"FEC040101.ZIP"_s);
}

TEST_F(ConversionStepsTest, AuctionGroupUpdatesReadTheUpdateFolderAndReportAMissingFile)
{
    RegisterMastersConversionSteps(m_registry);
    // No update file: reported, nothing changed, the update goes on.
    EXPECT_TRUE(Run(u"AuctionGroupsRheinMaasUpdate"_s));
    const QStringList texts = Shown().MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    // The text between the start and the end depends on the test's own folder, so only the two
    // ends are compared.
    EXPECT_TRUE(texts[0].startsWith(u"Bestand "_s)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(u"VEILGRP.DBF is niet aangetroffen."_s)) << texts[0].toStdString();

    // The Bleiswijk file in its own sub-folder, named in another case.
    const QString folder = DataDirectory + u"UpdateBestanden/FloraHolland Bleiswijk/"_s;
    QDir().mkpath(folder);
    // Copying the VEILGRP files gives the source table the same layout as the real one. The
    // lower-case names matter because Linux tells the cases apart.
    for (const QString &f : QDir(DataDirectory).entryList({ u"VEILGRP.*"_s })) {
        ASSERT_TRUE(QFile::copy(DataDirectory + f, folder + f.toLower()));
    }
    {
        // The block ends the life of the source table before the step opens the same file.
        TDbfTb source;
        source.SetDatabaseName(folder);
        source.SetTableName(u"veilgrp.dbf"_s);
        source.Open();
        // Group 411 has location N and must not be taken over: this step brings in only the groups
        // of location B from the file.
        for (const auto &[location, group] : { std::pair { "B", "410" }, std::pair { "N", "411" } }) {
            source.Append();
            source.SetFieldText(1, u"FH    "_s);
            source.SetFieldText(2, QString::fromUtf8(group));
            source.SetFieldText(3, u"Potplanten"_s);
            source.SetFieldText(5, QString::fromUtf8(location));
            source.Post();
        }
    }
    EXPECT_TRUE(Run(u"AuctionGroupsBleiswijkUpdate"_s));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, u"FH"_s, u"B"_s, u"410"_s).trimmed(), u"Potplanten"_s);
    EXPECT_FALSE(AuctionGroupExists(nullptr, u"FH"_s, u"N"_s, u"411"_s));
}

TEST_F(ConversionStepsTest, TheDeliveryLocationTextUpdateShowsItsBusyWindowOverTheRecords)
{
    // One text between << and >> and one ordinary text: the first must become blank, the second
    // must stay.
    AddRecord(u"AFLOC"_s, { { 1, u"     1"_s }, { 2, u"  1"_s }, { 4, u"<<Onbekende Afleverlocatie>>"_s } });
    AddRecord(u"AFLOC"_s, { { 1, u"     2"_s }, { 2, u"  1"_s }, { 4, u"Kas 2"_s } });
    RegisterMastersConversionSteps(m_registry);
    EXPECT_TRUE(Run(u"RunDeliveryLocationTextUpdate"_s));
    const auto starts = Shown().ShownOf(TShownItem::What::ProgressStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, u"bijwerken afleverlocaties teksten << >>"_s);
    const auto steps = Shown().ShownOf(TShownItem::What::ProgressStep);
    ASSERT_FALSE(steps.empty());
    // The progress counts every record read, also the one whose text does not change, and so ends
    // at 2 of 2.
    EXPECT_EQ(steps.back().position, 2);
    EXPECT_EQ(steps.back().total, 2);
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    auto table = OpenTable(u"AFLOC"_s);
    QStringList descriptions;
    for (table->First(); !table->Eof(); table->Next()) {
        descriptions.append(table->GetFieldPadded(4).trimmed());
    }
    EXPECT_EQ(descriptions, (QStringList { QString(), u"Kas 2"_s }));
}

TEST_F(ConversionStepsTest, PlantconnectIsAddedOnce)
{
    RegisterMastersConversionSteps(m_registry);
    EXPECT_TRUE(Run(u"EnsurePlantconnectAuction"_s));
    // The second run finds the auction already there; it must succeed all the same and add
    // nothing.
    EXPECT_TRUE(Run(u"EnsurePlantconnectAuction"_s));
    auto table = OpenTable(u"VEILING"_s);
    int count = 0;
    // The whole table is walked, because a lookup by key would not show a second record with the
    // same code.
    for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
        count += table->GetFieldPadded(1) == u"PLC   "_s ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
}

} // namespace
