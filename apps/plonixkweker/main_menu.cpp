/*
 * Expands constant tables of menu rows, hints, menu captions, separators and speed bar buttons
 * into the lists and the menu tree of the main window. BuildActions turns the rows into action
 * definitions, which MainActions builds at its first call and keeps for the rest of the run.
 * FindMainAction indexes that list by name; MainMenuTree walks it in row order, opening submenus
 * as it meets their names, and places separators in a second pass. The tables refer to one another
 * by action or menu name, and nothing here reports a name that matches no row, so a rename must
 * reach each table that holds it.
 */
#include "apps/plonixkweker/main_menu.h"

#include "core/rights_catalogue.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>

namespace {

using R = TWindowReuse;
using G = TActionGuard;

// One row of the table below; the texts are UTF-8.
struct Row {
    // The menu names from the top down, joined by " > " and without "&". kMenuCaptions and
    // kSeparatorsAfter must spell them the same way, since the matching is by text.
    const char *menu;
    // The key of the row: the hints, separators, speed bar, rights lookup and FindMainAction go by
    // it. Were two rows to share a name, the menu tree would hold both, but FindMainAction would
    // return the later one.
    const char *name;
    // Also the source of the hint when kHints has no entry, so changing the caption of such an
    // action changes its hint too.
    const char *caption;
    const char *shortcut;
    TActionKind kind;
    // The defaults from here on are what lets B and J stop after the kind.
    const char *workerClass = "";
    // One worker class can serve several tables: TStdcMut stands over LAND, KWAL and CULTIVAR
    // among others, so the class alone does not tell which data a window is about.
    const char *table = "";
    // An int here, narrowed to 16 bits in BuildActions. The window rows use 1 to 3, and the other
    // kinds leave it 0.
    int kindWord = 0;
    TWindowReuse reuse = TWindowReuse::Single;
    TActionGuard guard = TActionGuard::None;
    // One number with two meanings, told apart by the kind: the 31 of aAfdrukkenProducten ends up
    // in questionFunction, the 3 of aAfdrukkenMedewerkers in overview.
    int function = 0;
    // Copied for Question rows only. It can be larger than the path is long: aOrderArchivering has
    // 3 under the single menu "Management", so it is no ready index into menuPath.
    int depth = 1;
};

// The builders fill Row by position, so their bodies depend on the order of its fields: a field
// added in the middle shifts the values behind it. As they are constexpr and get constant
// arguments, kRows needs no start-up code of its own.
constexpr Row W(const char *menu, const char *name, const char *caption, const char *shortcut, const char *workerClass,
                const char *table, int kindWord, TWindowReuse reuse, TActionGuard guard)
{
    return Row{menu, name, caption, shortcut, TActionKind::Window, workerClass, table, kindWord, reuse, guard, 0, 1};
}
// Reuse and guard repeat the defaults of Row. They have to be written out because function and
// depth come after them, and a list filled by position cannot skip a field.
constexpr Row Q(const char *menu, const char *name, const char *caption, const char *shortcut, int function, int depth)
{
    return Row{menu, name, caption, shortcut, TActionKind::Question, "", "", 0, R::Single, G::None, function, depth};
}
// Passes the overview number in the place of function. The depth of 1 is not read for this kind.
constexpr Row O(const char *menu, const char *name, const char *caption, const char *shortcut, int overview)
{
    return Row{menu, name, caption, shortcut, TActionKind::Overview, "", "", 0, R::Single, G::None, overview, 1};
}
// Leaves everything after the kind to the defaults of Row, so the name is all that tells one such
// action from another.
constexpr Row B(const char *menu, const char *name, const char *caption, const char *shortcut)
{
    return Row{menu, name, caption, shortcut, TActionKind::BuiltIn};
}
// Differs from B in the kind alone, so handing a command over from the main window to a subsystem
// changes one letter in its row.
constexpr Row J(const char *menu, const char *name, const char *caption, const char *shortcut)
{
    return Row{menu, name, caption, shortcut, TActionKind::Job};
}

// Menu order: the order of the menus and of their items.
const Row kRows[] = {
    B("Programma", "aKiesBedrijfEnLocatie", "&Kies bedrijf en locatie", ""),
    J("Programma > Systeembeheer", "aBackupMaken2", "&Backup maken", ""),
    J("Programma > Systeembeheer", "aDatabaseInformatie", "&Database-Informatie", ""),
    J("Programma > Systeembeheer", "aFTPClient2", "&FTP-client", ""),
    J("Programma > Systeembeheer", "aKALVOR", "KALVOR", ""),
    J("Programma > Systeembeheer", "aPakketInst", "&Pakketinstellingen", ""),
    W("Programma > Systeembeheer", "aSysteemInstellingen", "&Systeeminstellingen", "", "TInstMut", "INSTEL", 1, R::AlwaysNew, G::None),
    J("Programma > Systeembeheer", "aInstallatieAdressen", "&Installatie-adressen", ""),
    J("Programma > Systeembeheer", "aVerwijderBlokkeerBestand2", "&Verwijder blokkeerbestand", ""),
    J("Programma > Systeembeheer", "aZoekNaarTekstInBestanden", "&Zoek naar tekst in bestanden", ""),
    W("Programma > Systeembeheer", "aGebruiktePrinters", "Printers", "", "TDfprMutSpKw", "DEFDRUK", 1, R::Single, G::None),
    W("Programma > Systeembeheer", "aPrinterSelecties", "Printerselecties", "", "TDrslMut", "DRKSEL", 3, R::Single, G::None),
    J("Programma > Systeembeheer", "aHerindexeren", "&Herindexeren Bestanden en Opruimen Blokkering", ""),
    J("Programma > Systeembeheer", "aLettertypeMuteerVenster", "L&ettertype Muteervenster...", ""),
    J("Programma > Systeembeheer", "aLettertypeZoekVenster", "Le&ttertype Zoekvenster...", ""),
    J("Programma > Systeembeheer", "aGebruikersrechten", "&Invoeren / Wijzigen Gebruikersrechten", ""),
    J("Programma > Systeembeheer", "aInvoerenWijzigenGebruikersrechtenPDA", "I&nvoeren / Wijzigen Gebruikersrechten PDA", ""),
    J("Programma > Systeembeheer > Importeren", "aBriefnummerReeks", "&Briefnummerreeks FloraHolland ophalen", ""),
    J("Programma > Systeembeheer > Importeren", "aBriefnummerreeksRheinMaas", "B&riefnummerreeks Rhein Maas ophalen", ""),
    J("Programma > Systeembeheer > Importeren", "aFlorecomUpdateBedrijfscodes", "&Florecom Update Bedrijfscodes", ""),
    J("Programma > Systeembeheer > Importeren", "aFlorecomUpdateEmailadressen", "F&lorecom Update Emailadressen", ""),
    J("Programma > Systeembeheer > Importeren", "aFlorecomUpdateVBNProd", "Fl&orecom Update VBN-producten", ""),
    J("Programma > Systeembeheer > Importeren", "aGegevenslijsten", "&Gegevenslijsten", ""),
    J("Programma > Systeembeheer > Importeren", "aImporterenVoorraad", "&Importeren Voorraad", ""),
    J("Programma > Systeembeheer > Importeren", "aSortKenmGeldigeWaardenUpdate", "&Sorteerkenmerk geldige waarden update", ""),
    J("Programma > Systeembeheer > Importeren", "aVeilgroepenBleiswijkUpdate", "V&eilgroepen Bleiswijk Update", ""),
    J("Programma > Systeembeheer > Importeren", "aVeilgroepenRheinMaasUpdate", "&Veilgroepen Rhein Maas update", ""),
    Q("Programma > Systeembeheer > Exporteren", "aAanvoerbrievenExporteren", "&Aanvoerbrieven exporteren", "", 58, 1),
    Q("Programma > Systeembeheer > Exporteren", "aDagafschriftenExporteren", "&Dagafschriften exporteren", "", 57, 1),
    Q("Programma > Systeembeheer > Exporteren", "aGegevensKlaarzettenVoorIBS", "&Gegevens Klaarzetten voor IBS", "", 51, 1),
    Q("Programma > Systeembeheer", "aArchiefOpschonen", "Archief &opschonen", "", 23, 1),
    J("Programma > Systeembeheer > Conversie", "aConversieFANSDagAfs", "Conve&rsie FANS Dagafschriften hercontrole", ""),
    J("Programma > Systeembeheer > Conversie", "aConvOrdrglsStatusAfgeleverd2", "Conv&ersie Orderregels Status Afgeleverd", ""),
    J("Programma > Systeembeheer > Conversie", "aConvOrdRSortVoorlNul", "Con&versie Orderregelsorteringen voorloopnullen", ""),
    J("Programma > Systeembeheer > Conversie", "aConvPrivaOA", "&Conversie Priva Order-Assist", ""),
    J("Programma > Systeembeheer > Conversie", "aConPrivaOATrans", "C&onversie Priva Order-Assist Transacties", ""),
    J("Programma > Systeembeheer > Conversie", "aConvPrivaTA", "Co&nversie Priva Teelt-Assist", ""),
    Q("Programma > Systeembeheer > Conversie", "aDubbeleProductenSamenvoegen", "Dubbele &Producten Samenvoegen", "", 55, 1),
    Q("Programma > Systeembeheer > Conversie", "aDubbeleRelatiesSamenvoegen", "&Dubbele Relaties Samenvoegen", "", 45, 1),
    J("Programma > Systeembeheer > Conversie", "aDubbeleRelatiesVerwijderen", "D&ubbele Relaties Verwijderen", ""),
    J("Programma > Systeembeheer > Conversie", "aInlezenFHSWAccounts", "In&lezen FloraHolland software-accounts", ""),
    J("Programma > Systeembeheer > Conversie", "aInlezenLayouts2", "&Inlezen layouts", ""),
    J("Programma > Systeembeheer > Conversie", "aNummerConversieFH2", "Nu&mmerconversie FloraHolland", ""),
    J("Programma > Systeembeheer > Conversie", "aOpschonenDagafsTeelten", "Op&schonen Dagafschrift Teelten", ""),
    J("Programma > Systeembeheer > Conversie", "aOpschonenLocaties", "Opsc&honen Locaties", ""),
    J("Programma", "aVerwerkenBerichten", "&Verwerken Berichten", "Ctrl+W"),
    B("Programma", "aAfsluiten2", "&Afsluiten", ""),
    J("Inkoop", "aAfdrukkenInkoopOpdr", "&Afdrukken Inkoopopdracht", ""),
    W("Inkoop", "aInvoerenWijzigenInkoopOpdr", "&Invoeren / Wijzigen Inkoopopdrachten", "", "TBstkMut", "BESTEL", 3, R::AlwaysNew, G::NeedsCompany),
    W("Inkoop", "aOntvangenProd", "&Ontvangen Producten", "", "TOntvMut", "ONTVNG", 1, R::AlwaysNew, G::NeedsCompany),
    Q("Aanbod", "aAfdrAanbiedingenMailingcode", "Afdrukken Aanbiedingen (&Mailingcode)", "", 24, 1),
    Q("Aanbod", "aAfdrAanbiedingenRelatie", "Afdrukken Aanbiedingen (&Relatie)", "", 25, 1),
    W("Aanbod", "aInvoerenWijzigenAanbieding", "&Invoeren / Wijzigen Aanbieding", "", "TAnbdMut", "AANB", 3, R::SameKind, G::None),
    W("Verkoop", "aAanvoerbrievenVerkOrd", "&Aanvoerbrieven / verkooporders", "Ctrl+O", "TOrdkMut", "ORDER", 3, R::AlwaysNew, G::NeedsLocation),
    J("Verkoop", "aCentralePostbus2", "&Centrale Postbus", ""),
    W("Verkoop", "aFlorecomOrders", "&FlorEcom-orders", "Ctrl+B", "TFEOrdkMut", "FEORD", 3, R::SameKind, G::None),
    J("Verkoop", "aVerkoopPrognose2", "&Verkoopprognose", ""),
    J("Verkoop", "aVerkoopStatus2", "V&erkoopstatus", ""),
    Q("Verkoop > Afdrukken", "aAfdrukkenAanvoerbrief", "&Aanvoerbrief", "Ctrl+A", 43, 2),
    Q("Verkoop > Afdrukken", "aAfdrukkenAfgekeurdeDagafs", "A&fgekeurde dagafschriften", "Shift+F3", 9, 1),
    Q("Verkoop > Afdrukken", "aAfdrukkenAfleverbon", "Af&leverbon", "", 17, 2),
    Q("Verkoop > Afdrukken", "aAfdrukkenAfleverbonIncr", "Afl&everbon (incrementeel)", "", 59, 1),
    Q("Verkoop > Afdrukken", "aAfdrukkenArchiefAfleverbon", "A&rchiefafleverbon", "", 42, 2),
    Q("Verkoop > Afdrukken", "aAfdrukkenArchiefFactuur", "Ar&chieffactuur", "", 26, 1),
    Q("Verkoop > Afdrukken", "aAfdrukkenDagafsSel", "&Dagafschriften (selectie)", "Shift+F2", 4, 3),
    J("Verkoop > Afdrukken", "aAfdrukkenDagafsAfgelopen2Dagen", "Da&gafschriften (niet afgedrukte - afgelopen 2 dagen)", ""),
    Q("Verkoop > Afdrukken", "aAfdrukkenFactuur", "&Factuur", "", 2, 2),
    Q("Verkoop > Afdrukken", "aAfdrukkenOrderBev", "&Orderbevestiging", "", 20, 2),
    Q("Verkoop > Afdrukken > Raaplijst", "aAfdrukkenRaapLstDatum", "Raaplijst per &datum", "", 19, 2),
    Q("Verkoop > Afdrukken > Raaplijst", "aAfdrukkenRaapLstDatumTijdProd", "&Raaplijst per datum, tijd en product gegroepeerd", "", 60, 1),
    Q("Verkoop > Afdrukken > Raaplijst", "aAfdrukkenRaapLstProd", "Raaplijst per productomschrijving, fust en inhoud gegroepeerd", "", 62, 1),
    Q("Verkoop > Afdrukken > Raaplijst", "aAfdrukkenRaapLstPerOrder", "Raaplijst per &order", "", 27, 2),
    Q("Verkoop > Afdrukken", "aAfdrukkenVerzamelFactuur", "&Verzamelfactuur", "", 32, 1),
    Q("Verkoop", "aAanvBrfKlaarZetten", "Aanvoerbrieven &klaarzetten voor verzending", "Ctrl+K", 40, 2),
    Q("Verkoop", "aAanvBrfOmnummeren", "Aa&nvoerbrieven omnummeren", "", 16, 2),
    Q("Verkoop", "aFotoKoppelen", "Foto koppelen aan &orderregels", "", 61, 2),
    Q("Verkoop", "aOrdZoekenPerAvbrf", "Order &zoeken per aanvoerbrief", "", 5, 2),
    J("Verkoop > Dagafschriften", "aDagafsBIMutaties", "&BI mutaties", ""),
    J("Verkoop > Dagafschriften", "aDagafsControle", "&Controle", ""),
    Q("Verkoop > Dagafschriften", "aDagafsCorrigeren", "C&orrigeren", "Ctrl+D", 48, 1),
    J("Verkoop > Dagafschriften", "aDagafsTeeltOpbrHerBerek", "&Dagafschriften-teeltopbrengst (her)berekenen", ""),
    Q("Verkoop > Dagafschriften", "aDagafsTeeltVullen", "D&agafschrift-teelten vullen", "", 56, 1),
    Q("Verkoop > Dagafschriften", "aDagafsVerwijderen", "&Verwijderen", "", 18, 1),
    W("Verkoop > Dagafschriften", "aDagafsInvoerenWijzigen", "&Wijzigen", "", "TDgAfsMut", "DAGPTY", 3, R::Single, G::PackageOption1Kind4),
    Q("Etiketten", "aRakStickers2", "&RAK-stickers", "Shift+F4", 41, 1),
    Q("Etiketten > Productetiketten", "aEEGPlantenPaspoort", "&EEG plantenpaspoort", "", 38, 1),
    Q("Etiketten > Productetiketten", "aOrderProdEtiketten", "&Order productetiketten", "Shift+F5", 39, 1),
    W("Expeditie > Ritten", "aRitten2", "&Ritten", "", "TRitMut", "RIT", 1, R::Single, G::None),
    Q("Expeditie > Ritten", "aRittenOvernemen", "Ritten &overnemen", "", 54, 1),
    W("Expeditie > Ritten", "aStandaardRitten", "&Standaard ritten", "", "TRitMut", "RIT", 2, R::Single, G::None),
    J("Expeditie", "aTrackTrace", "&Tracking and tracing", "Alt+X"),
    Q("Expeditie", "aAfdrukkenTransportPlanning", "Tra&nsportplanning afdrukken", "", 30, 1),
    W("Expeditie", "aTransportOpdr", "T&ransportopdracht", "", "TTropMut", "TROP", 3, R::Single, G::None),
    J("Expeditie", "aUitgangsContr", "&Uitgangscontrole", ""),
    W("Stambestanden", "aBedrijfsgegevens", "&Bedrijfsgegevens", "", "TBdrMut", "BEDRF", 3, R::Single, G::None),
    W("Stambestanden > BTW gegevens", "aBTWGroepen", "BTW &groepen", "", "TBtwgMut", "BTWGRP", 3, R::Single, G::None),
    W("Stambestanden > BTW gegevens", "aBTWCodes", "BTW &codes", "", "TStdcMut", "BTWCODE", 3, R::Single, G::None),
    W("Stambestanden", "aFusten", "&Fusten", "", "TFustMut", "FUST", 3, R::Single, G::None),
    W("Stambestanden", "aGrootboekrekeningen", "&Grootboekrekeningen", "", "TStdMut", "OMZREK", 3, R::Single, G::None),
    W("Stambestanden", "aKarren", "&Karren", "", "TKarMut", "KEUZE", 3, R::Single, G::None),
    W("Stambestanden", "aLanden", "&Landen", "", "TStdcMut", "LAND", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aInvoerenWijzigenProd", "&Invoeren / wijzigen producten", "Ctrl+P", "TProdMut", "PROD", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aInvoerenWijzigenKwal", "Invoeren / wijzigen &kwaliteiten", "", "TStdcMut", "KWAL", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aInvoerenWijzigenRegCd", "Invoeren / wijzigen &registratiecodes", "", "TRegCdMut", "REGCD", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aFotos", "&Foto's", "", "TFotoMut", "FOTO", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens > Gewasgegevens", "aCultivars", "&Cultivars", "", "TStdcMut", "CULTIVAR", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens > Gewasgegevens", "aGeslachten", "Ges&lachten", "", "TStdcMut", "GESLACHT", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens > Gewasgegevens", "aGewasgegevens", "&Gewassen", "", "TGwsMut", "GEWAS", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens > Gewasgegevens", "aSoorten", "&Soorten", "", "TSrtMut", "SOORT", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aVBNBTWCodes", "VBN &btw-codes", "", "TStdcMut", "VBNBTW", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aVBNProducten", "VBN pro&ducten", "", "TPrvbnMut", "VBNPROD", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aVBNProdGroep", "&VBN productgroepen", "", "TPrgrpMut", "VBNPGRP", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aVBNRegelgevingcodes", "VB&N Regelgevingcodes", "", "TStdcMut", "VBNRGLG", 3, R::Single, G::None),
    W("Stambestanden > Productgegevens", "aVBNSortKenm", "VBN &sorteringskenmerken", "", "TSKnmrkMut", "SRTKM", 3, R::SameKind, G::None),
    W("Stambestanden > Productgegevens", "aVBNVerkEenh", "VBN V&erkoopeenheden", "", "TStdcMut", "VBNEENH", 3, R::Single, G::None),
    W("Stambestanden > Relatiegegevens", "aInvoerenWijzigenRelaties", "&Invoeren / wijzigen relaties", "Ctrl+R", "TRelMut", "RELATIE", 3, R::Single, G::None),
    W("Stambestanden > Relatiegegevens", "aIncotermen", "In&cotermen", "", "TIncoMut", "INCOTERM", 3, R::Single, G::None),
    W("Stambestanden > Relatiegegevens", "aMailingCodes", "&Mailingcodes", "", "TStdcMut", "MAILCD", 3, R::Single, G::None),
    W("Stambestanden > Relatiegegevens", "aMedewerkers", "M&edewerkers", "", "TMedeMut", "MEDE", 3, R::Single, G::None),
    Q("Stambestanden > Relatiegegevens", "aRelProdPrijzen", "Relatie-product-&afspraken", "", 10, 2),
    W("Stambestanden > Relatiegegevens", "aRelatieTypen", "Relatie&typen", "", "TStdcMut", "RELTYP", 3, R::Single, G::None),
    W("Stambestanden > Relatiegegevens", "aTransportMiddelen", "Tra&nsportmiddelen", "", "TTrnspmMut", "TRNSPM", 3, R::Single, G::None),
    W("Stambestanden", "aTeelten", "&Teelten", "", "TTeeltMut", "TEELT", 3, R::Single, G::None),
    W("Stambestanden", "aValutas", "V&aluta's", "", "TVltMut", "VALUTA", 3, R::AlwaysNew, G::None),
    W("Stambestanden > Veilinggegevens", "aInvoerenWijzigenVeilingen", "&Invoeren / Wijzigen Veilingen", "", "TVeilMut", "VEILING", 1, R::Single, G::None),
    W("Stambestanden > Veilinggegevens", "aVeilcentra", "V&eilcentra", "", "TLocatieMut", "LOCATIE", 1, R::Single, G::None),
    W("Stambestanden > Veilinggegevens", "aVeilgroepen", "&Veilgroepen", "", "TVgrpMut", "VEILGRP", 3, R::Single, G::None),
    W("Stambestanden > Veilinggegevens", "aVasteLocaties", "Vaste &Locaties", "", "TVstLMut", "VSTLOC", 3, R::AlwaysNew, G::None),
    J("Management", "aBetalingsControle2", "&Betalingscontrole", ""),
    J("Management", "aVerkoopcontrole2", "V&erkoopcontrole", ""),
    Q("Management > Karren- en platensaldi", "aAfdrukkenKarrenPlatenSaldi", "&Afdrukken karren- en platensaldi", "", 34, 1),
    J("Management > Karren- en platensaldi", "aInvWijzKarrenPlatenBeginSaldi", "&Invoeren / wijzigen karren- en platenbeginsaldi", ""),
    Q("Management > Karren- en platensaldi", "aInvWijzKarrenPlatenSaldi", "I&nvoeren / wijzigen karren- en platensaldi", "", 33, 1),
    Q("Management > Karren- en platensaldi", "aVerdichtenKarrenPlatenSaldi", "&Verdichten karren- en platensaldi", "", 35, 1),
    Q("Management", "aOrderArchivering", "Orderar&chivering", "", 44, 3),
    Q("Management > Orderregistratie", "aAfdrukkenNietAfgerOrdRgls", "&Afdrukken 'Niet Afgerekende'  Orderregels", "", 28, 3),
    Q("Management > Orderregistratie", "aWijzNietAfgehOrdRgls", "&Wijzigen niet afgehandelde/afgerekende orderregels", "", 37, 3),
    Q("Management > Overzichten", "aAfdrukkenOvzAanBrf", "&Aanvoerbrieven", "", 53, 1),
    J("Management > Overzichten", "aAfdrukkenOvzDagafs", "&Dagafschriften", ""),
    J("Management > Overzichten", "aAfdrukkenKoperTeeltOpbrPerM2", "&Koper- en teeltopbrengst per m2", ""),
    O("Management > Overzichten > Lijsten uit stambestanden", "aAfdrukkenFusten", "&Fusten", "", 2),  // overview 2: the printout TFusten
    O("Management > Overzichten > Lijsten uit stambestanden", "aAfdrukkenMedewerkers", "&Medewerkers", "", 3),  // overview 3: the printout TMedewerkers
    Q("Management > Overzichten > Lijsten uit stambestanden", "aAfdrukkenProducten", "&Producten", "", 31, 1),
    Q("Management > Overzichten > Lijsten uit stambestanden > Relaties", "aAfdrukkenRelPerMailingcode", "Overzicht relaties per &mailingcode", "", 13, 3),
    Q("Management > Overzichten > Lijsten uit stambestanden > Relaties", "aAfdrukkenRelatiesPerType", "Overzicht relaties per &type", "", 12, 3),
    J("Management > Overzichten", "aAfdrukkenTeeltWeekTotOvzPerM2", "&Teelt weektotalen overzicht per m2", ""),
    W("Management > Overzichten", "aSelectieVenster2", "&Selectievenster", "Shift+F1", "TOvzkMut", "OVERZK", 3, R::Single, G::None),
    J("Management > Overzichten", "aVerkoopstatistiek", "Ve&rkoopstatistiek", ""),
    Q("Management > Overzichten", "aVerkopenPerKoper", "&Verkopen per koper", "", 6, 1),
    Q("Management > Overzichten", "aAfdrukkenOvzVerkPerProduct", "Verkopen per &product", "", 7, 1),
    Q("Management > Overzichten", "aAfdrukkenOvzVerkPerVBNProd", "Verkopen per V&BN product", "", 8, 1),
    Q("Management > Overzichten", "aAfdrukkenOvzVerkPerRegCd", "Verkopen per re&gistratiecode", "", 29, 1),
    Q("Management > Overzichten", "aAfdrukkenOvzVoorraad", "V&oorraad", "", 36, 1),
    Q("Management > Overzichten", "aAfdrukkenOvzVerkoop", "V&erkoop", "", 21, 1),
    J("Controle", "aBeeldBankLogging", "&Beeldbank logging", ""),
    J("Controle", "aBerichtverwerkingLogging", "B&erichtverwerking logging", ""),
    W("Controle > Bevestigingen", "aControleBevestigingen", "&Controle Bevestigingen", "", "TAprakMut", "APERAKR", 3, R::Single, G::None),
    Q("Controle > Bevestigingen", "aVerwijderenBevestigingen", "V&erwijderen Bevestigingen", "", 14, 1),
    J("Support", "aTeamviewer", "Teamviewer", ""),
    B("Vensters", "aInfo", "&Info", ""),
    B("Vensters", "aLaatsteMeldingen", "Laatste &meldingen", ""),
    B("Vensters", "aSnelKnoppenBalk", "&Snelknoppenbalk", ""),
    B("Vensters", "aTrapsgewijs", "&Trapsgewijs", ""),
};

// The hints that are not the caption.
const std::pair<const char *, const char *> kHints[] = {
    {"aDatabaseInformatie", "Database-informatie"},
    {"aGebruiktePrinters", "Gebruikte printers"},
    {"aAfsluiten2", "Sluit het programma af"},
    {"aAanvoerbrievenVerkOrd", "Invoeren of wijzigen van aanvoerbrieven of verkooporders"},
    {"aCentralePostbus2", "Orders versturen naar een centrale postbus"},
    {"aFlorecomOrders", "Behandelen van ontvangen Florecom-orders"},
    {"aInvoerenWijzigenVeilingen", "Invoeren of wijzigen van veilingen"},
    {"aVasteLocaties", "Vaste locaties"},
    {"aInfo", "Informatie over Plonix Kweker"},
    {"aSnelKnoppenBalk", "Snelknoppenbalk tonen of verbergen"},
    {"aTrapsgewijs", "Vensters trapsgewijs rangschikken"},
};

// Keyed by the bare menu name, not by the path, so one entry serves a name wherever it occurs.
// Taking the "&" out of a caption must give the name back, as "BT&W gegevens" gives "BTW
// gegevens": AddSeparatorsAfter rebuilds its paths from the captions, and one that reads
// differently would lose the separators inside that menu and below it. The top menus mark P, I, A,
// V, E, X, S, M, C, U and N, with no letter used twice; a new top menu needs a free one.
const std::pair<const char *, const char *> kMenuCaptions[] = {
    {"Programma", "&Programma"},
    {"Systeembeheer", "&Systeembeheer"},
    {"Importeren", "I&mporteren"},
    {"Exporteren", "E&xporteren"},
    {"Conversie", "&Conversie"},
    {"Inkoop", "&Inkoop"},
    {"Aanbod", "&Aanbod"},
    {"Verkoop", "&Verkoop"},
    {"Afdrukken", "Af&drukken"},
    {"Raaplijst", "Raa&plijst"},
    {"Dagafschriften", "Da&gafschriften"},
    {"Etiketten", "&Etiketten"},
    {"Productetiketten", "&Productetiketten"},
    {"Expeditie", "E&xpeditie"},
    {"Ritten", "R&itten"},
    {"Stambestanden", "&Stambestanden"},
    {"BTW gegevens", "BT&W gegevens"},
    {"Productgegevens", "&Productgegevens"},
    {"Gewasgegevens", "&Gewasgegevens"},
    {"Relatiegegevens", "&Relatiegegevens"},
    {"Veilinggegevens", "&Veilinggegevens"},
    {"Management", "&Management"},
    {"Karren- en platensaldi", "&Karren- en platensaldi"},
    {"Orderregistratie", "&Orderregistratie"},
    {"Overzichten", "O&verzichten"},
    {"Lijsten uit stambestanden", "&Lijsten uit stambestanden"},
    {"Relaties", "&Relaties"},
    {"Controle", "&Controle"},
    {"Bevestigingen", "Be&vestigingen"},
    {"Support", "S&upport"},
    {"Vensters", "Ve&nsters"},
};

// Separators: in the menu of the path, after the item (an action name or a
// submenu's name).
const std::pair<const char *, const char *> kSeparatorsAfter[] = {
    {"Programma", "aVerwerkenBerichten"},
    {"Programma > Systeembeheer", "aZoekNaarTekstInBestanden"},
    {"Programma > Systeembeheer", "aLettertypeZoekVenster"},
    {"Programma > Systeembeheer", "aInvoerenWijzigenGebruikersrechtenPDA"},
    {"Programma > Systeembeheer", "Exporteren"},
    {"Verkoop", "aVerkoopStatus2"},
    {"Verkoop", "Afdrukken"},
    {"Verkoop", "aOrdZoekenPerAvbrf"},
};

// The button's name, then the name of its action. The order here is independent of the menu order:
// aAfsluiten2 comes first, though it is the last item of its menu. The action names are copied
// without being looked up in kRows.
const std::pair<const char *, const char *> kSpeedBar[] = {
    {"spbAfsluiten", "aAfsluiten2"},
    {"spbSelectieVenster", "aSelectieVenster2"},
    {"spbInkoopOpdracht", "aInvoerenWijzigenInkoopOpdr"},
    {"spbOntvangenProducten", "aOntvangenProd"},
    {"spbAanbod", "aInvoerenWijzigenAanbieding"},
    {"spbVerkoopOrder", "aAanvoerbrievenVerkOrd"},
    {"spbFlorecom", "aFlorecomOrders"},
    {"spbAfdrukkenAanvoerbrief", "aAfdrukkenAanvoerbrief"},
    {"spbZoekNaarTekstInBestanden", "aZoekNaarTekstInBestanden"},
    {"spbOrdZoekenPerAvbrf", "aOrdZoekenPerAvbrf"},
    {"spbRakStickers", "aRakStickers2"},
    {"spbAanvBrfKlaarZetten", "aAanvBrfKlaarZetten"},
    {"spbAfdrukkenDagafsSel", "aAfdrukkenDagafsSel"},
    {"spbTrackTrace", "aTrackTrace"},
    {"spbAdrukkenTransportPlanning", "aAfdrukkenTransportPlanning"},
    {"spbRitten", "aRitten2"},
    {"spbInvoerenWijzigenProd", "aInvoerenWijzigenProd"},
    {"spbFusten", "aFusten"},
    {"spbInvoerenWijzigenRelaties", "aInvoerenWijzigenRelaties"},
    {"spbControleBevestigingen", "aControleBevestigingen"},
    {"spbBerichtverwerkingLogging", "aBerichtverwerkingLogging"},
    {"spbKALVOR", "aKALVOR"},
};

// Used for the texts that end up in the results. The comparisons with QLatin1String elsewhere
// agree with it only as long as the names are plain ASCII, because a character beyond that takes
// several bytes in UTF-8 and Latin-1 reads each byte as a character.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "Programma > Systeembeheer > Conversie" gives three names. The spaces belong to the separator,
// so "A>B" would stay one name. Without a separator the whole text comes back as a single part, so
// the list is not empty and constLast in BuildActions is valid.
QStringList SplitPath(const char *menu)
{
    return U(menu).split(QStringLiteral(" > "));
}

// Makes one definition per row and keeps the row order, on which MainMenuTree relies for the order
// of menus and items. MainActions calls it once and holds the result, so the text conversions and
// the rights lookups are not repeated.
std::vector<TMainActionDef> BuildActions()
{
    // Collects the exceptions first, so that a row can ask for its hint by name. An entry whose
    // name is in no row is simply not asked for.
    QHash<QString, QString> hints;
    for (const auto &[name, hint] : kHints) {
        hints.insert(U(name), U(hint));
    }
    std::vector<TMainActionDef> actions;
    actions.reserve(std::size(kRows));
    for (const Row &row : kRows) {
        TMainActionDef action;
        action.name = U(row.name);
        action.menuPath = SplitPath(row.menu);
        action.caption = U(row.caption);
        action.shortcut = U(row.shortcut);
        // Needs the name and the caption set above. aAfsluiten2 finds "Sluit het programma af" in
        // kHints; aFusten has no entry there, so its caption "&Fusten" becomes the hint "Fusten".
        action.hint = hints.value(action.name, StripAccelerator(action.caption));
        // Takes the innermost menu, so it must follow the line that sets menuPath: "Verkoop >
        // Afdrukken > Raaplijst" gives "Raaplijst".
        action.category = action.menuPath.constLast();
        // Row carries no rights key; the name is what ties an action to its right. Renaming an
        // action therefore concerns the rights catalogue as well.
        action.rightsKey = RightsKeyOfAction(action.name);
        action.kind = row.kind;
        action.workerClass = U(row.workerClass);
        action.tableName = U(row.table);
        action.kindWord = quint16(row.kindWord);
        action.reuse = row.reuse;
        action.guard = row.guard;
        // Window, BuiltIn and Job actions keep questionFunction 0, captionDepth 1 and overview 0,
        // so a user of the definition has to look at the kind before reading these numbers.
        if (row.kind == TActionKind::Question) {
            action.questionFunction = row.function;
            action.captionDepth = row.depth;
        } else if (row.kind == TActionKind::Overview) {
            action.overview = row.function;
        }
        // Row has no column for this, so a further action with a check mark has to be added here
        // by name.
        action.checkable = action.name == QLatin1String("aLaatsteMeldingen") ||
                           action.name == QLatin1String("aSnelKnoppenBalk");
        // A name listed here must also be in the condition above, since starting checked means
        // nothing for an action that is not checkable.
        action.checkedAtStart = action.name == QLatin1String("aSnelKnoppenBalk");
        actions.push_back(std::move(action));
    }
    return actions;
}

// Finds the submenu among the nodes of one level, or appends it. This lets rows of one menu stand
// apart in the table: aVerwerkenBerichten joins "Programma" again after the long run of
// Systeembeheer rows. The pointer returned points into the vector and holds only until that vector
// grows again, so it should be used at once and not kept.
TMainMenuNode *ChildMenu(std::vector<TMainMenuNode> &nodes, const QString &name)
{
    const QString caption = MenuCaption(name);
    for (TMainMenuNode &node : nodes) {
        // The kind is tested as well because the text of an Action node is an action name, and
        // only a Menu node has children to descend into. The comparison uses the caption, as a
        // node does not store the bare menu name.
        if (node.kind == TMainMenuNode::Kind::Menu && node.text == caption) {
            return &node;
        }
    }
    TMainMenuNode menu;
    menu.kind = TMainMenuNode::Kind::Menu;
    menu.text = caption;
    nodes.push_back(std::move(menu));
    return &nodes.back();
}

// Places the separators of one level, then descends into its submenus. The path holds the menu
// names from the top, joined exactly as in kSeparatorsAfter. Descending waits until the insertions
// are done, because a loop over the nodes must not run while their vector grows. An entry whose
// item is not on the level adds nothing.
void AddSeparatorsAfter(std::vector<TMainMenuNode> &nodes, const QString &path)
{
    for (const auto &[menu, after] : kSeparatorsAfter) {
        if (U(menu) != path) {
            continue;
        }
        const QString item = U(after);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const TMainMenuNode &node = nodes[i];
            // Menus are stored by caption and actions by name, so the entry is compared in the
            // form that suits the node. "Exporteren" becomes "E&xporteren" and meets the submenu;
            // "aLettertypeZoekVenster" is compared as it stands.
            const bool hit = node.kind == TMainMenuNode::Kind::Menu ? node.text == MenuCaption(item)
                                                                    : node.text == item;
            if (hit) {
                TMainMenuNode separator;
                separator.kind = TMainMenuNode::Kind::Separator;
                // The position after the hit puts the separator below the item. In "Programma" the
                // nodes are aKiesBedrijfEnLocatie, Systeembeheer, aVerwerkenBerichten and
                // aAfsluiten2: the hit is at 2, the separator goes to 3 and aAfsluiten2 moves to
                // 4.
                nodes.insert(nodes.begin() + std::ptrdiff_t(i) + 1, separator);
                // The insertion may move the vector's storage, which leaves the reference to the
                // node dangling, so the loop has to end here. It also keeps an entry to one
                // separator.
                break;
            }
        }
    }
    for (TMainMenuNode &node : nodes) {
        if (node.kind == TMainMenuNode::Kind::Menu) {
            // The path grows by the caption without its mark, which stands in for the menu name:
            // "Programma > Systeembeheer" and "E&xporteren" make "Programma > Systeembeheer >
            // Exporteren".
            AddSeparatorsAfter(node.children, path + QStringLiteral(" > ") + StripAccelerator(node.text));
        }
    }
}

}  // namespace

// The list is built at the first call, and the language makes that happen once even when several
// threads arrive together. It is const and stays until the program ends, so addresses of its
// elements may be kept, as FindMainAction does.
const std::vector<TMainActionDef> &MainActions()
{
    static const std::vector<TMainActionDef> actions = BuildActions();
    return actions;
}

// The map holds pointers into the list of MainActions, not copies. Calling MainActions inside the
// initialiser makes sure the list exists before its addresses are taken. The name has to match
// completely, including case.
const TMainActionDef *FindMainAction(const QString &name)
{
    static const QHash<QString, const TMainActionDef *> byName = [] {
        QHash<QString, const TMainActionDef *> map;
        for (const TMainActionDef &action : MainActions()) {
            map.insert(action.name, &action);
        }
        return map;
    }();
    return byName.value(name, nullptr);
}

// ChildMenu uses it to create the nodes and AddSeparatorsAfter to find them again, so both sides
// agree even for a menu without an entry, whose name comes back unchanged and without an
// accelerator. The first match counts.
QString MenuCaption(const QString &menuName)
{
    for (const auto &[name, caption] : kMenuCaptions) {
        if (menuName == QLatin1String(name)) {
            return U(caption);
        }
    }
    return menuName;
}

// Builds a new tree on each call, which then belongs to the caller. The items of all actions are
// placed first and the separators afterwards, so the first pass deals with menus and actions
// alone.
std::vector<TMainMenuNode> MainMenuTree()
{
    // A submenu takes its place where its first item stands in the table.
    std::vector<TMainMenuNode> top;
    for (const TMainActionDef &action : MainActions()) {
        std::vector<TMainMenuNode> *level = &top;
        for (const QString &menu : action.menuPath) {
            // Goes one list deeper per menu name: for "Verkoop > Afdrukken > Raaplijst" it passes
            // through three menus and stops at the children of the last. ChildMenu may enlarge the
            // list it is given and so move its nodes, but no pointer to them is held at that
            // moment, and the next action starts from the top again.
            level = &ChildMenu(*level, menu)->children;
        }
        TMainMenuNode item;
        // The kind keeps its default, Action. The text is the name and not the caption, so whoever
        // draws the menu gets the caption and the rest through FindMainAction.
        item.text = action.name;
        level->push_back(std::move(item));
    }
    // The pass starts inside the top menus, with the menu's own name as the path. A separator
    // between two top menus therefore cannot be expressed in kSeparatorsAfter.
    for (TMainMenuNode &menu : top) {
        AddSeparatorsAfter(menu.children, StripAccelerator(menu.text));
    }
    return top;
}

// Built once and kept, like the action list. A button holds the name of its action as text, to be
// resolved through FindMainAction.
const std::vector<TSpeedButtonDef> &SpeedBarButtons()
{
    static const std::vector<TSpeedButtonDef> buttons = [] {
        std::vector<TSpeedButtonDef> list;
        for (const auto &[button, action] : kSpeedBar) {
            list.push_back(TSpeedButtonDef{U(button), U(action)});
        }
        return list;
    }();
    return buttons;
}

// Decides by name alone, and visible and enabled come out equal in each of the three cases.
// "aFotos" stays off whatever the mode is, although it keeps its place in the action list and the
// menu tree. A name that is not an action gets the same answer as an ordinary one: both on.
TActionState ActionStateAfterEnable(const QString &actionName, bool messageProcessingMode)
{
    if (actionName == QLatin1String("aFotos")) {
        return TActionState{false, false};
    }
    if (actionName == QLatin1String("aVerwerkenBerichten")) {
        return TActionState{messageProcessingMode, messageProcessingMode};
    }
    return TActionState{};
}

// One row has this guard, aDagafsInvoerenWijzigen: its kind word 3 becomes 4 for "J". The
// comparison is exact, so "j" or an empty value leaves 3. For an action with another guard the
// option has no influence, so the function can be called for any action.
quint16 GuardedKindWord(const TMainActionDef &action, const QString &packageOption1)
{
    if (action.guard == TActionGuard::PackageOption1Kind4 && packageOption1 == QLatin1String("J")) {
        return 4;
    }
    return action.kindWord;
}

// "Le&ttertype" becomes "Lettertype" and "A && B" becomes "A & B". It should be applied once only:
// a second pass over "A & B" would take the remaining "&" for a mark and drop it.
QString StripAccelerator(const QString &caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // The bound is tested first, so a caption that ends in "&" is not read past its end;
            // that last mark is dropped. The extra step skips the second "&" of a pair, which
            // would otherwise be examined as a mark of its own.
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                text.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        text.append(caption.at(i));
    }
    return text;
}

// Takes the first letters of the words, passing over the small ones, and stops at three.
// "Aanvoerbrieven &klaarzetten voor verzending" gives "AKV", and "&RAK-stickers" gives "RS". The
// symbol need not be unique, as different captions can share their initials.
QString ShortActionSymbol(const QString &caption)
{
    // A run of these characters counts as one separator. The apostrophe is among them, so
    // "&Foto's" falls into "Foto" and "s" and gives "FS".
    static const QRegularExpression separators(QStringLiteral("[\\s/()\\-,.']+"));
    static const QStringList smallWords = {QStringLiteral("en"), QStringLiteral("per"), QStringLiteral("voor"),
                                           QStringLiteral("naar"), QStringLiteral("van"), QStringLiteral("aan")};
    QString symbol;
    // Skipping empty parts is what makes the access to the first character of a word valid:
    // "&Dagafschriften (selectie)" ends in a separator and would otherwise yield an empty last
    // part.
    for (const QString &word : StripAccelerator(caption).split(separators, Qt::SkipEmptyParts)) {
        // Compares whole words, so "voor" is passed over but "Voorraad" is not. "in" is not in the
        // list: "&Zoek naar tekst in bestanden" gives "ZTI", and the limit of three is reached
        // before "bestanden".
        if (smallWords.contains(word, Qt::CaseInsensitive)) {
            continue;
        }
        symbol.append(word.at(0).toUpper());
        if (symbol.size() == 3) {
            break;
        }
    }
    // A single initial is replaced by the first two characters of the caption, the second in its
    // own case: "&Fusten" gives "Fu" and "KALVOR" gives "KA". They come from the whole caption,
    // small words included, so "Per order" would give "Pe". A caption without a usable word leaves
    // the symbol empty and does not come here.
    if (symbol.size() == 1) {
        const QString word = StripAccelerator(caption).trimmed();
        symbol = word.left(2);
        if (!symbol.isEmpty()) {
            symbol[0] = symbol.at(0).toUpper();
        }
    }
    return symbol;
}
