// Which routine of this program runs behind each job action of the main
// window, and the control panel's routines. Everything the main window's
// actions reach in other units of the program is named here, once.

#include "apps/plonixkweker/main_actions.h"

#include "apps/plonixkweker/control_panel.h"
#include "apps/plonixkweker/control_panel_lights.h"
#include "apps/plonixkweker/database_info.h"
#include "apps/plonixkweker/main_jobs.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/package_settings.h"
#include "core/globals.h"
#include "core/ui/standard_dialogs.h"
#include "core/ui/text_search_window.h"
#include "masters/company.h"

#include <QAction>

namespace {

using TJobFunction = void (*)(TfrmMainPlonixKweker &, QAction *);

// Adapts a plain two-argument function to the binding table of main_actions.h and gives it an
// availability test that depends on the action name alone. That test runs each time the actions
// are enabled, not here, so its answer may change while the program runs.
void BindJob(const char *actionName, TJobFunction function)
{
    // Both the name and the function pointer are captured by value, because the binding outlives
    // this call.
    const QString name = QString::fromUtf8(actionName);
    // JobWindowAvailable is asked only after JobAvailable has said yes; either one saying no keeps
    // the action disabled.
    BindMainWindowJob(
        name, [function](TfrmMainPlonixKweker &window, QAction *sender) { function(window, sender); },
        [name] { return JobAvailable(name) && JobWindowAvailable(name); });
}

// The font dialog of the shared dialogs form on one of the global fonts.
bool ChooseGlobalFont(std::optional<TFontDescription> &font)
{
    // Without the shared dialogs form there is nothing to ask with; the font stays as it was and
    // the caller sees the same false as after a refused dialog.
    if (GlobVens == nullptr) {
        return false;
    }
    // The dialog edits a copy, so a false from ChooseFont leaves the global font untouched, and an
    // unset font stays unset instead of taking on the 8 point default offered here.
    TFontDescription chosen = font.value_or(TFontDescription{QStringLiteral("MS Sans Serif"), 8, false, false});
    if (!GlobVens->ChooseFont(chosen)) {
        return false;
    }
    font = chosen;
    return true;
}

}  // namespace

// The job bindings are keyed by action name and receive their window at the click, while the hooks
// at the end are set on this one window object. Running it again simply replaces the earlier
// bindings.
void WireMainWindowParts(TfrmMainPlonixKweker &mainWindow)
{
    // The main window's own jobs.
    BindJob("aGebruikersrechten", aGebruikersrechtenExecute);
    BindJob("aInvoerenWijzigenGebruikersrechtenPDA", aInvoerenWijzigenGebruikersrechtenPDAExecute);
    BindJob("aVerwijderBlokkeerBestand2", aVerwijderBlokkeerBestand2Execute);
    BindJob("aHerindexeren", aHerindexerenExecute);
    BindJob("aBackupMaken2", aBackupMaken2Execute);
    BindJob("aKALVOR", aKALVORExecute);
    BindJob("aTeamviewer", aTeamviewerExecute);
    BindJob("aVerwerkenBerichten", aVerwerkenBerichtenExecute);
    BindJob("aGegevenslijsten", aGegevenslijstenExecute);
    BindJob("aImporterenVoorraad", aImporterenVoorraadExecute);
    BindJob("aVeilgroepenBleiswijkUpdate", aVeilgroepenBleiswijkUpdateExecute);
    BindJob("aVeilgroepenRheinMaasUpdate", aVeilgroepenRheinMaasUpdateExecute);
    BindJob("aSortKenmGeldigeWaardenUpdate", aSortKenmGeldigeWaardenUpdateExecute);
    BindJob("aBriefnummerReeks", aBriefnummerReeksExecute);
    BindJob("aBriefnummerreeksRheinMaas", aBriefnummerreeksRheinMaasExecute);
    BindJob("aNummerConversieFH2", aNummerConversieFH2Execute);
    BindJob("aInlezenFHSWAccounts", aInlezenFHSWAccountsExecute);
    BindJob("aOpschonenLocaties", aOpschonenLocatiesExecute);
    BindJob("aInlezenLayouts2", aInlezenLayouts2Execute);
    // Both take-overs run one handler, which tells them apart by the sender.
    BindJob("aConvPrivaOA", aConvPrivaOAExecute);
    // The only BindJob line where the action and routine names differ; the string is the lookup
    // key and has to equal the action's name.
    BindJob("aConPrivaOATrans", aConvPrivaOAExecute);
    BindJob("aConvPrivaTA", aConvPrivaTAExecute);
    BindJob("aOpschonenDagafsTeelten", aOpschonenDagafsTeeltenExecute);
    BindJob("aConversieFANSDagAfs", aConversieFANSDagAfsExecute);
    BindJob("aConvOrdRSortVoorlNul", aConvOrdRSortVoorlNulExecute);
    BindJob("aConvOrdrglsStatusAfgeleverd2", aConvOrdrglsStatusAfgeleverd2Execute);
    BindJob("aBerichtverwerkingLogging", aBerichtverwerkingLoggingExecute);
    BindJob("aBeeldBankLogging", aBeeldBankLoggingExecute);
    BindJob("aVerkoopStatus2", aVerkoopStatus2Execute);
    BindJob("aDagafsControle", aDagafsControleExecute);
    BindJob("aTrackTrace", aTrackTraceExecute);
    BindJob("aDagafsBIMutaties", aDagafsBIMutatiesExecute);
    BindJob("aInvWijzKarrenPlatenBeginSaldi", aInvWijzKarrenPlatenBeginSaldiExecute);
    BindJob("aAfdrukkenKoperTeeltOpbrPerM2", aAfdrukkenKoperTeeltOpbrPerM2Execute);
    BindJob("aAfdrukkenTeeltWeekTotOvzPerM2", aAfdrukkenTeeltWeekTotOvzPerM2Execute);
    BindJob("aDubbeleRelatiesVerwijderen", aDubbeleRelatiesVerwijderenExecute);
    BindJob("aDagafsTeeltOpbrHerBerek", aDagafsTeeltOpbrHerBerekExecute);
    BindJob("aAfdrukkenInkoopOpdr", aAfdrukkenInkoopOpdrExecute);
    // Bound directly because this routine takes a third argument, which BindJob's function type
    // has no room for. Its availability asks JobAvailable only, without the window test that
    // BindJob adds.
    BindMainWindowJob(
        QStringLiteral("aAfdrukkenDagafsAfgelopen2Dagen"),
        [](TfrmMainPlonixKweker &window, QAction *sender) {
            // The callback holds the window by reference, so it must not be called after the
            // window is gone. It ignores its action argument and runs the window's own timer tick.
            aAfdrukkenDagafsAfgelopen2DagenExecute(window, sender, [&window](QAction *) { window.AutoPrintTimerTick(); });
        },
        [] { return JobAvailable(QStringLiteral("aAfdrukkenDagafsAfgelopen2Dagen")); });

    // The administration windows.
    BindMainWindowJob(QStringLiteral("aDatabaseInformatie"),
                      [](TfrmMainPlonixKweker &window, QAction *) { ShowDatabaseInfo(&window); });
    // No availability test is given, so being bound is enough for MainWindowJobAvailable to say
    // yes.
    BindMainWindowJob(QStringLiteral("aPakketInst"),
                      [](TfrmMainPlonixKweker &window, QAction *) { ShowPackageSettings(&window); });
    // The company number is read at the click, so the folder follows a change of company made
    // after the wiring.
    BindMainWindowJob(QStringLiteral("aZoekNaarTekstInBestanden"),
                      [](TfrmMainPlonixKweker &window, QAction *) {
                          // The EDI receive folder of the current company.
                          ShowTextSearch(&window, GetCompanyEdiReceiveDir(nullptr, CurrentCompanyNumber));
                      });
    // Tested at each enabling, so the form may be created after this function has run.
    const auto fontsAvailable = [] { return GlobVens != nullptr; };
    BindMainWindowJob(
        QStringLiteral("aLettertypeMuteerVenster"),
        [](TfrmMainPlonixKweker &, QAction *) {
            // The plain copy of the edit windows' font follows it.
            if (ChooseGlobalFont(WindowFont) && WindowFont) {
                // Bold is cleared on a copy, so WindowFont keeps it: a choice of 10 point bold
                // gives a PanelFont of 10 point without bold. A cancelled dialog leaves both fonts
                // alone.
                TFontDescription plain = *WindowFont;
                plain.bold = false;
                PanelFont = plain;
            }
        },
        fontsAvailable);
    // The result is dropped because no other font is derived from SearchFont.
    BindMainWindowJob(
        QStringLiteral("aLettertypeZoekVenster"),
        [](TfrmMainPlonixKweker &, QAction *) { ChooseGlobalFont(SearchFont); }, fontsAvailable);

    // The control panel and its lights.
    mainWindow.makeControlPanel = [](QMdiArea *area) { ShowControlPanel(area); };
    mainWindow.placeControlPanel = [](QMdiArea *area) { PlaceControlPanel(area); };
    mainWindow.orderStatusLight = [] { return GetOrderStatusLight(); };
    mainWindow.showStatusLights = [](const TStatusLights &lights) {
        // Starts at 1 because light 0 is set by colour below, not by an on/off value; lights.on[0]
        // is not read here.
        for (int light = 1; light < kStatusLightCount; ++light) {
            SetControlLight(light, lights.on[std::size_t(light)]);
        }
        // With no colour given, light 0 is left as it is rather than reset.
        if (lights.colour0) {
            SetControlLightColour(0, *lights.colour0, *lights.colour0);
        }
    };
}
