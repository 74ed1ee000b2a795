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

namespace {

using namespace masters_test;

class ConversionStepsTest : public MastersTest {
protected:
    bool Run(const QString &name)
    {
        for (const TVersionConversion *step : m_registry.Steps(TConversionPhase::Convert)) {
            if (step->name == name) {
                return step->run();
            }
        }
        ADD_FAILURE() << "not registered: " << name.toStdString();
        return false;
    }
    TVersionConversionRegistry m_registry;
};

TEST_F(ConversionStepsTest, EveryStepOfTheseTablesIsRegisteredOnce)
{
    RegisterMastersConversionSteps(m_registry);
    ASSERT_NO_THROW(RegisterMastersConversionSteps(m_registry));
    const QStringList ours { S("SystemSetting102 FEC010102.ZIP"), S("SystemSettings123124"),
        S("SystemSettings102125 FEC010103.ZIP"), S("AuctionGroupsRheinMaasUpdate"), S("SystemSetting128 FEC040101.ZIP"),
        S("FetchDeliveryNoteNumbersIfNeeded"), S("RunDeliveryLocationTextUpdate"), S("SystemSetting102 FEC010104.ZIP"),
        S("EnsurePlantconnectAuction"), S("AuctionGroupsBleiswijkUpdate"), S("ConvertAuctionGroupLocations"),
        S("WriteNumberServiceUrl"), S("ApplySearchWindowRowCounts") };
    const QStringList missing = MissingConversionSteps(m_registry);
    for (const QString &name : ours) {
        EXPECT_TRUE(m_registry.Contains(name)) << name.toStdString();
        for (const QString &entry : missing) {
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
    InstallCompanyServices();
    EXPECT_TRUE(VersionConversions().Contains(S("ConvertAuctionGroupLocations")));
    SetCompanyPathProviders(TCompanyPathProviders());
    SetCommunicationStatusFlagSetter({});
    SetPhotoServiceHooks(TPhotoServiceHooks());
}

TEST_F(ConversionStepsTest, SettingStepsWriteTheirValuesInVersionOrder)
{
    RegisterMastersConversionSteps(m_registry);
    for (const TVersionConversion *step : m_registry.StepsDue(TConversionPhase::Convert, S("7.1.1.6"))) {
        if (step->name.startsWith(S("SystemSetting"))) {
            ASSERT_TRUE(step->run()) << step->name.toStdString();
        }
    }
    EXPECT_EQ(GetSystemSetting(nullptr, 102).trimmed(), S("FEC010104.ZIP"));
    EXPECT_EQ(GetSystemSetting(nullptr, 123).trimmed(), S("J"));
    EXPECT_EQ(GetSystemSetting(nullptr, 124).trimmed(), S("N"));
    EXPECT_EQ(GetSystemSetting(nullptr, 125).left(2), S(" 3"));
    EXPECT_EQ(GetSystemSetting(nullptr, 128).trimmed(), S("FEC040101.ZIP"));
}

TEST_F(ConversionStepsTest, AuctionGroupUpdatesReadTheUpdateFolderAndReportAMissingFile)
{
    RegisterMastersConversionSteps(m_registry);
    // No update file: reported, nothing changed, the update goes on.
    EXPECT_TRUE(Run(S("AuctionGroupsRheinMaasUpdate")));
    const QStringList texts = Shown().MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(S("Bestand "))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(S("VEILGRP.DBF is niet aangetroffen."))) << texts[0].toStdString();

    // The Bleiswijk file in its own sub-folder, named in another case.
    const QString folder = DataDirectory + S("UpdateBestanden/FloraHolland Bleiswijk/");
    QDir().mkpath(folder);
    for (const QString &f : QDir(DataDirectory).entryList({ S("VEILGRP.*") })) {
        ASSERT_TRUE(QFile::copy(DataDirectory + f, folder + f.toLower()));
    }
    {
        TDbfTb source;
        source.SetDatabaseName(folder);
        source.SetTableName(S("veilgrp.dbf"));
        source.Open();
        for (const auto &[location, group] : { std::pair { "B", "410" }, std::pair { "N", "411" } }) {
            source.Append();
            source.SetFieldText(1, S("FH    "));
            source.SetFieldText(2, S(group));
            source.SetFieldText(3, S("Potplanten"));
            source.SetFieldText(5, S(location));
            source.Post();
        }
    }
    EXPECT_TRUE(Run(S("AuctionGroupsBleiswijkUpdate")));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, S("FH"), S("B"), S("410")).trimmed(), S("Potplanten"));
    EXPECT_FALSE(AuctionGroupExists(nullptr, S("FH"), S("N"), S("411")));
}

TEST_F(ConversionStepsTest, TheDeliveryLocationTextUpdateShowsItsBusyWindowOverTheRecords)
{
    AddRecord(S("AFLOC"), { { 1, S("     1") }, { 2, S("  1") }, { 4, S("<<Onbekende Afleverlocatie>>") } });
    AddRecord(S("AFLOC"), { { 1, S("     2") }, { 2, S("  1") }, { 4, S("Kas 2") } });
    RegisterMastersConversionSteps(m_registry);
    EXPECT_TRUE(Run(S("RunDeliveryLocationTextUpdate")));
    const auto starts = Shown().ShownOf(TShownItem::What::ProgressStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, S("bijwerken afleverlocaties teksten << >>"));
    const auto steps = Shown().ShownOf(TShownItem::What::ProgressStep);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().position, 2);
    EXPECT_EQ(steps.back().total, 2);
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    auto table = OpenTable(S("AFLOC"));
    QStringList descriptions;
    for (table->First(); !table->Eof(); table->Next()) {
        descriptions.append(table->GetFieldPadded(4).trimmed());
    }
    EXPECT_EQ(descriptions, (QStringList { QString(), S("Kas 2") }));
}

TEST_F(ConversionStepsTest, PlantconnectIsAddedOnce)
{
    RegisterMastersConversionSteps(m_registry);
    EXPECT_TRUE(Run(S("EnsurePlantconnectAuction")));
    EXPECT_TRUE(Run(S("EnsurePlantconnectAuction")));
    auto table = OpenTable(S("VEILING"));
    int count = 0;
    for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
        count += table->GetFieldPadded(1) == S("PLC   ") ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
}

} // namespace
