/*
 * Holds the menu tree of the program's actions and works out from a user's list of "name=value"
 * rights which actions are allowed. The constant table is converted once, on first use, into a
 * shared catalogue that stays unchanged, with lookups by item name and by action. A check goes
 * from the action to its rights key and then to that key's value in the list, where a blank value
 * forbids. The two list builders at the end write one line per catalogue entry, in catalogue
 * order, and append the names the catalogue does not know.
 */
#include "core/rights_catalogue.h"

#include "core/general/text_functions.h"

#include <QHash>

#include <iterator>
#include <utility>

namespace {

using K = TRightsCatalogueEntry::Kind;

// How an item stands to its action.
enum class B {
    None,     // a group or separator
    Key,      // bound to the action, and the action's rights key
    // An action bound this way finds no key in the lookup by action, so ActionAllowed lets it
    // through whatever the rights list says.
    NoKey,    // bound to an action that has no rights key
    // Leaves boundAction empty but fills keyOfAction, so the rights line named after the item
    // still governs the action, as "Verkoopstatistiek1" does for "aVerkoopstatistiek".
    KeyOnly,  // not bound (a caption of its own), yet the action's rights key
};

// One table row, made of plain literals so that the whole table can be constexpr; TheCatalogue
// turns the rows into entries with Qt strings.
struct RawEntry {
    // Depth in the tree, 0 for a top menu. The tree follows from row order and level alone: the
    // rows under a group come directly after it with a higher level, so moving a row can move it
    // to another parent.
    int level;
    K kind;
    // Doubles as the name in the rights list, so renaming an item cuts it off from values stored
    // under the old name. Names must differ by more than case, because the lookup by name is made
    // in upper case.
    const char *name;
    // Read as UTF-8. Ampersands stay in the text as written; nothing here strips them.
    const char *caption;
    // Empty for groups and separators. Two rows that supply the key for the same action would
    // leave the later row's name as the answer of RightsKeyOfAction.
    const char *action;
    B binding;
};

// The catalogue menu, depth first.
// clang-format off
constexpr RawEntry kCatalogue[] = {
    {0, K::Group, "Programma1", "&Programma", "", B::None},
    {1, K::Item, "Kiesbedrijf1", "&Kies bedrijf en locatie", "aKiesBedrijfEnLocatie", B::Key},
    {1, K::Group, "SysteemBeheer1", "&Systeembeheer", "", B::None},
    {2, K::Item, "Backupmaken1", "&Backup maken", "aBackupMaken2", B::Key},
    {2, K::Item, "Databaseinformatie1", "&Database-Informatie", "aDatabaseInformatie", B::Key},
    {2, K::Item, "FTPclient1", "FTP Client", "aFTPClient2", B::Key},
    {2, K::Item, "Pakketinstellingen", "&Pakketinstellingen", "aPakketInst", B::Key},
    {2, K::Item, "Systeeminstellingen", "&Systeeminstellingen", "aSysteemInstellingen", B::Key},
    {2, K::Item, "InstallatieAdressen1", "&Installatie-adressen", "aInstallatieAdressen", B::Key},
    {2, K::Item, "Verwijderblokkeerbestand1", "&Verwijder blokkeerbestand", "aVerwijderBlokkeerBestand2", B::Key},
    {2, K::Item, "Zoeknaartekstinbestanden1", "&Zoek naar tekst in bestanden", "aZoekNaarTekstInBestanden", B::Key},
    {2, K::Separator, "N9", "-", "", B::None},
    {2, K::Item, "Printers", "Gebruikte printers", "aGebruiktePrinters", B::Key},
    {2, K::Item, "HerindexerenBestanden1", "&Herindexeren Bestanden en Opruimen Blokkering", "aHerindexeren", B::Key},
    {2, K::Item, "Lettertype1", "&Lettertype Muteervenster...", "aLettertypeMuteerVenster", B::Key},
    {2, K::Item, "ZoekVenletter1", "Lettertype &Zoekvenster...", "aLettertypeZoekVenster", B::Key},
    {2, K::Separator, "N10", "-", "", B::None},
    {2, K::Item, "GebruikersrechtenInvoerenWijzigen1", "&Invoeren / Wijzigen Gebruikersrechten", "aGebruikersrechten", B::Key},
    {2, K::Item, "IWGebruikersrechtenPDA", "I&nvoeren / Wijzigen Gebruikersrechten PDA", "aInvoerenWijzigenGebruikersrechtenPDA", B::NoKey},
    {2, K::Separator, "N11", "-", "", B::None},
    {2, K::Group, "Importeren1", "&Importeren", "", B::None},
    {3, K::Item, "Briefnummerreeksophalen1", "&Briefnummerreeks FloraHolland ophalen", "aBriefnummerReeks", B::Key},
    {3, K::Item, "BriefnummerreeksRheinMaasophalen1", "B&riefnummerreeks Rhein Maas ophalen", "aBriefnummerreeksRheinMaas", B::Key},
    {3, K::Item, "FlorecomBedrijfscodesUpdate1", "&Florecom Update Bedrijfscodes", "aFlorecomUpdateBedrijfscodes", B::Key},
    {3, K::Item, "FlorecomUpdateEmailadressen1", "F&lorecom Update Emailadressen", "aFlorecomUpdateEmailadressen", B::Key},
    {3, K::Item, "Importerencodelijsten1", "Fl&orecom Update VBN-producten", "aFlorecomUpdateVBNProd", B::Key},
    {3, K::Item, "Gegevenslijsten1", "&Gegevenslijsten", "aGegevenslijsten", B::Key},
    {3, K::Item, "ImporterenVoorraad1", "&Importeren Voorraad", "aImporterenVoorraad", B::Key},
    {3, K::Item, "Sorteerkenmerkgeldigewaardenupdate1", "&Sorteerkenmerk geldige waarden update", "aSortKenmGeldigeWaardenUpdate", B::Key},
    {3, K::Item, "VeilgroepenBleiswijkupdate1", "Veilgroepen Bleiswijk update", "aVeilgroepenBleiswijkUpdate", B::Key},
    {3, K::Item, "VeilgroepenRheinMaasupdate1", "&Veilgroepen Rhein Maas update", "aVeilgroepenRheinMaasUpdate", B::Key},
    {2, K::Group, "Exporteren1", "&Exporteren", "", B::None},
    {3, K::Item, "Aanvoerbrievenexporteren1", "&Aanvoerbrieven exporteren", "aAanvoerbrievenExporteren", B::Key},
    {3, K::Item, "Dagafschriftenexporteren1", "&Dagafschriften exporteren", "aDagafschriftenExporteren", B::Key},
    {3, K::Item, "GegevensKlaarzettenvoorIBS1", "&Gegevens Klaarzetten voor IBS", "aGegevensKlaarzettenVoorIBS", B::Key},
    {2, K::Separator, "N6", "-", "", B::None},
    {2, K::Item, "Opschonen1", "Archief &Opschonen", "aArchiefOpschonen", B::Key},
    {2, K::Group, "Conversie1", "&Conversie", "", B::None},
    {3, K::Item, "DubbeleRelatiesOpruimen1", "&Dubbele Relaties Samenvoegen", "aDubbeleRelatiesSamenvoegen", B::Key},
    {3, K::Item, "Dubbelerelatiesverwijderen1", "D&ubbele Relaties Verwijderen", "aDubbeleRelatiesVerwijderen", B::Key},
    {3, K::Item, "DubbeleProductenSamenvoegen1", "Dubbele &Producten Samenvoegen", "aDubbeleProductenSamenvoegen", B::Key},
    {3, K::Item, "ConversieOrderregelsorteringenvoorloopnullen1", "Con&versie Orderregelsorteringen voorloopnullen", "aConvOrdRSortVoorlNul", B::Key},
    {3, K::Item, "ConversiePrivaTeeltAssist1", "Co&nversie Priva Teelt-Assist", "aConvPrivaTA", B::Key},
    {3, K::Item, "ConversiePrivaOrderAssist1", "&Conversie Priva Order-Assist", "aConvPrivaOA", B::Key},
    {3, K::Item, "ConversiePrivaOrderAssistTran", "C&onversie Priva Order-Assist Transacties", "aConPrivaOATrans", B::Key},
    {3, K::Item, "OpschonenDagafschriftTeelten1", "Op&schonen Dagafschrift Teelten", "aOpschonenDagafsTeelten", B::Key},
    {3, K::Item, "Locatiesopschonen1", "Opsc&honen Locaties", "aOpschonenLocaties", B::Key},
    {3, K::Item, "InlezenFloraHollandsoftwareaccounts1", "In&lezen FloraHolland software-accounts", "aInlezenFHSWAccounts", B::Key},
    {3, K::Item, "InlezenFlowav25brieflayouts1", "&Inlezen layouts", "aInlezenLayouts2", B::Key},
    {3, K::Item, "NummerconversieFloraHolland1", "Nu&mmerconversie FloraHolland", "aNummerConversieFH2", B::Key},
    {3, K::Item, "ConversieOrderregelsStatusAfgeleverd", "Conv&ersie Orderregels Status Afgeleverd", "aConvOrdrglsStatusAfgeleverd2", B::Key},
    {3, K::Item, "ConversieFANSDagafschriftenhercontrole1", "Conversie FANS Dagafschriften hercontrole", "aConversieFANSDagAfs", B::KeyOnly},
    {1, K::Item, "VerwerkenBerichten1", "&Verwerken Berichten", "aVerwerkenBerichten", B::Key},
    {1, K::Separator, "N2", "-", "", B::None},
    {1, K::Item, "Afsluiten1", "&Afsluiten", "aAfsluiten2", B::Key},
    {0, K::Group, "Bestellingen1", "&Inkoop", "", B::None},
    {1, K::Item, "AfdrukkenBestelling1", "&Afdrukken Inkoopopdracht", "aAfdrukkenInkoopOpdr", B::Key},
    {1, K::Item, "InkoopOpdracht", "&Invoeren / Wijzigen Inkoopopdrachten", "aInvoerenWijzigenInkoopOpdr", B::Key},
    {1, K::Item, "OntvangenArtikelen1", "&Ontvangen Producten", "aOntvangenProd", B::Key},
    {0, K::Group, "Aanbieding1", "&Aanbod", "", B::None},
    {1, K::Item, "AfdrAanbMailing", "Afdrukken Aanbiedingen (&Mailingcode)", "aAfdrAanbiedingenMailingcode", B::Key},
    {1, K::Item, "AfdrAanbRel", "Afdrukken Aanbiedingen (&Relatie)", "aAfdrAanbiedingenRelatie", B::Key},
    {1, K::Item, "Aanbod", "&Invoeren / Wijzigen Aanbieding", "aInvoerenWijzigenAanbieding", B::Key},
    {0, K::Group, "Verkoop1", "&Verkoop", "", B::None},
    {1, K::Item, "VerkoopOrders", "&Aanvoerbrieven / verkooporders", "aAanvoerbrievenVerkOrd", B::Key},
    {1, K::Item, "Verkoopordersverzendennaarcentrale1", "&Centrale Postbus", "aCentralePostbus2", B::Key},
    {1, K::Item, "FEOrders", "&FlorEcom-orders", "aFlorecomOrders", B::Key},
    {1, K::Item, "Verkoopprognose1", "&Verkoopprognose", "aVerkoopPrognose2", B::Key},
    {1, K::Item, "Verkoopstatus1", "V&erkoopstatus", "aVerkoopStatus2", B::Key},
    {1, K::Separator, "N4", "-", "", B::None},
    {1, K::Group, "Afdrukken2", "Afdrukken", "", B::None},
    {2, K::Item, "AanvoerbrievenMaken1", "&Aanvoerbrief", "aAfdrukkenAanvoerbrief", B::Key},
    {2, K::Item, "OverzichtAfgekeurdeDagafschriften1", "A&fgekeurde dagafschriften", "aAfdrukkenAfgekeurdeDagafs", B::Key},
    {2, K::Item, "Afleverbonafdrukken1", "Af&leverbon", "aAfdrukkenAfleverbon", B::Key},
    {2, K::Item, "Afleverbonincrementeel1", "Afl&everbon (incrementeel)", "aAfdrukkenAfleverbonIncr", B::Key},
    {2, K::Item, "ArchiefAfleverbonAfdrukken1", "A&rchiefafleverbon", "aAfdrukkenArchiefAfleverbon", B::Key},
    {2, K::Item, "ArchieffactuurAfdrukken1", "Ar&chieffactuur", "aAfdrukkenArchiefFactuur", B::Key},
    {2, K::Item, "AfdrGeselDagafs", "&Dagafschriften (selectie)", "aAfdrukkenDagafsSel", B::Key},
    {2, K::Item, "Dagafschriftennognietafgedrukt1", "Da&gafschriften (niet afgedrukte - afgelopen 2 dagen)", "aAfdrukkenDagafsAfgelopen2Dagen", B::Key},
    {2, K::Item, "FakturenAfdrukken1", "&Factuur", "aAfdrukkenFactuur", B::Key},
    {2, K::Item, "OrderbevestigingAfdrukken1", "&Orderbevestiging", "aAfdrukkenOrderBev", B::Key},
    {2, K::Group, "RaaplijstAfdrukken1", "&Raaplijst", "", B::None},
    {3, K::Item, "perdatum1", "Per &datum", "aAfdrukkenRaapLstDatum", B::KeyOnly},
    {3, K::Item, "Perdatumtijdenproductgegroepeerd1", "&Raaplijst per datum, tijd en product gegroepeerd", "aAfdrukkenRaapLstDatumTijdProd", B::Key},
    {3, K::Item, "PerOrder1", "Raaplijst per &order", "aAfdrukkenRaapLstPerOrder", B::Key},
    {2, K::Item, "VerzamelfacturenAfdrukken1", "&Verzamelfactuur", "aAfdrukkenVerzamelFactuur", B::Key},
    {1, K::Separator, "N7", "-", "", B::None},
    {1, K::Item, "AanvoerbrievenklaarzettenvoorVerzenden1", "Aanvoerbrieven &klaarzetten voor verzenden", "aAanvBrfKlaarZetten", B::Key},
    {1, K::Item, "Aanvoerbrievenomnummeren1", "Aa&nvoerbrieven omnummeren", "aAanvBrfOmnummeren", B::Key},
    {1, K::Item, "Fotokoppelenaanorderregels1", "Foto koppelen aan &orderregels", "aFotoKoppelen", B::Key},
    {1, K::Item, "OrderzoekenperAanvoerbrief1", "Order &zoeken per aanvoerbrief", "aOrdZoekenPerAvbrf", B::Key},
    {1, K::Separator, "N8", "-", "", B::None},
    {1, K::Group, "Dagafschriften2", "&Dagafschriften", "", B::None},
    {2, K::Item, "BIMutaties1", "&BI mutaties", "aDagafsBIMutaties", B::Key},
    {2, K::Item, "ContrDagafs", "&Controle", "aDagafsControle", B::Key},
    {2, K::Item, "CorrigerenDagafschriften1", "C&orrigeren", "aDagafsCorrigeren", B::Key},
    {2, K::Item, "Dagafschriftenteeltopbrengstberekenen1", "&Dagafschriften-teeltopbrengst (her)berekenen", "aDagafsTeeltOpbrHerBerek", B::Key},
    {2, K::Item, "Dagafschriftteeltenvullen1", "D&agafschrift-teelten vullen", "aDagafsTeeltVullen", B::Key},
    {2, K::Item, "DagafschriftenVerwijderen1", "&Verwijderen", "aDagafsVerwijderen", B::Key},
    {2, K::Item, "WijzDagafschr", "&Wijzigen", "aDagafsInvoerenWijzigen", B::Key},
    {0, K::Group, "Etiketten1", "E&tiketten", "", B::None},
    {1, K::Item, "RAKstickers1", "&RAK-stickers", "aRakStickers2", B::Key},
    {1, K::Group, "AfdrukkenProductetiketten1", "&Productetiketten", "", B::None},
    {2, K::Item, "EEGPlantenpaspoort1", "&EEG Plantenpaspoort", "aEEGPlantenPaspoort", B::Key},
    {2, K::Item, "OrderProductetiketten1", "&Order Productetiketten", "aOrderProdEtiketten", B::Key},
    {0, K::Group, "Expeditie", "E&xpeditie", "", B::None},
    {1, K::Group, "Ritten1", "&Ritten", "", B::None},
    {2, K::Item, "Ritten2", "&Ritten", "aRitten2", B::Key},
    {2, K::Item, "Rittenovernemen1", "Ritten &overnemen", "aRittenOvernemen", B::Key},
    {2, K::Item, "Standaardritten1", "&Standaard ritten", "aStandaardRitten", B::Key},
    {1, K::Item, "TrEnTr", "&Tracking and tracing", "aTrackTrace", B::Key},
    {1, K::Item, "TransportplanningAfdrukken1", "Tra&nsportplanning afdrukken", "aAfdrukkenTransportPlanning", B::Key},
    {1, K::Item, "Transportopdracht1", "T&ransportopdracht", "aTransportOpdr", B::Key},
    {1, K::Item, "Uitgangscontrole1", "&Uitgangscontrole", "aUitgangsContr", B::Key},
    {0, K::Group, "Stambestanden1", "&Stambestanden", "", B::None},
    {1, K::Item, "Bedrijfsgegevens", "&Bedrijfsgegevens", "aBedrijfsgegevens", B::Key},
    {1, K::Group, "BTWgegevens1", "BT&W gegevens", "", B::None},
    {2, K::Item, "BTWGroepen1", "BTW &groepen", "aBTWGroepen", B::Key},
    {2, K::Item, "CodesBTW1", "BTW &codes", "aBTWCodes", B::Key},
    {1, K::Item, "Fusten", "&Fusten", "aFusten", B::Key},
    {1, K::Item, "InvoerenWijzigenOmzetrek", "&Grootboekrekeningen", "aGrootboekrekeningen", B::Key},
    {1, K::Item, "Karren1", "&Karren", "aKarren", B::Key},
    {1, K::Item, "Landen", "&Landen", "aLanden", B::Key},
    {1, K::Group, "Productengegevens1", "&Productgegevens", "", B::None},
    {2, K::Item, "Producten", "&Invoeren / Wijzigen Producten", "aInvoerenWijzigenProd", B::Key},
    {2, K::Item, "InvoerenWijzigenKwaliteiten1", "Invoeren / Wijzigen &Kwaliteiten", "aInvoerenWijzigenKwal", B::Key},
    {2, K::Item, "InvoerenWijzigenRegistratiecodes1", "Invoeren / Wijzigen &Registratiecodes", "aInvoerenWijzigenRegCd", B::Key},
    {2, K::Item, "Fotos", "&Foto's", "aFotos", B::Key},
    {2, K::Group, "Gewasgegevens1", "&Gewasgegevens", "", B::None},
    {3, K::Item, "Cultivarts1", "&Cultivars", "aCultivars", B::Key},
    {3, K::Item, "Geslachten1", "Ges&lachten", "aGeslachten", B::Key},
    {3, K::Item, "Gewassen1", "&Gewassen", "aGewasgegevens", B::Key},
    {3, K::Item, "Soorten1", "&Soorten", "aSoorten", B::Key},
    {2, K::Item, "VBNBTWcodes1", "VBN &BTW codes", "aVBNBTWCodes", B::Key},
    {2, K::Item, "ProdVBN", "VBN &Producten", "aVBNProducten", B::Key},
    {2, K::Item, "ProductgroepenVBN1", "&VBN Productgroepen", "aVBNProdGroep", B::Key},
    {2, K::Item, "Sorteringskenmerken1", "VBN &Sorteringskenmerken", "aVBNSortKenm", B::Key},
    {2, K::Item, "VBNRegelgevingcodes1", "VBN &Regelgevingcodes", "aVBNRegelgevingcodes", B::Key},
    {2, K::Item, "Verkoopeenheden1", "VBN Ver&koopeenheden", "aVBNVerkEenh", B::Key},
    {1, K::Group, "Relatiegegevens1", "&Relatiegegevens", "", B::None},
    {2, K::Item, "Relaties", "&Invoeren / Wijzigen Relaties", "aInvoerenWijzigenRelaties", B::Key},
    {2, K::Item, "Incotermen1", "In&cotermen", "aIncotermen", B::Key},
    {2, K::Item, "Mailingcodes1", "&Mailingcodes", "aMailingCodes", B::Key},
    {2, K::Item, "Medewerkers1", "M&edewerkers", "aMedewerkers", B::Key},
    {2, K::Item, "RelatieProductPrijzen1", "Relatie-Product-&Afspraken", "aRelProdPrijzen", B::Key},
    {2, K::Item, "Relatietype1", "Relatie&typen", "aRelatieTypen", B::Key},
    {2, K::Item, "Transportmiddelen1", "Tra&nsportmiddelen", "aTransportMiddelen", B::Key},
    {1, K::Item, "Teelten", "&Teelten", "aTeelten", B::Key},
    {1, K::Item, "Valutas1", "V&aluta's", "aValutas", B::Key},
    {1, K::Group, "Veilinggegevens1", "&Veilinggegevens", "", B::None},
    {2, K::Item, "Veilingen", "&Invoeren / Wijzigen Veilingen", "aInvoerenWijzigenVeilingen", B::Key},
    {2, K::Item, "Veilcentra", "V&eilcentra", "aVeilcentra", B::Key},
    {2, K::Item, "Veilgroepen", "&Veilgroepen", "aVeilgroepen", B::Key},
    {2, K::Item, "VasteLocaties1", "Vaste &Locaties", "aVasteLocaties", B::Key},
    {0, K::Group, "Management1", "Management", "", B::None},
    {1, K::Item, "Betalingscontrole1", "&Betalingscontrole", "aBetalingsControle2", B::Key},
    {1, K::Item, "Verkoopcontrole1", "V&erkoopcontrole", "aVerkoopcontrole2", B::Key},
    {1, K::Group, "DCSaldo1", "&Karren- en platensaldo", "", B::None},
    {2, K::Item, "OverzichtDCSaldo1", "&Afdrukken karren- en platensaldi", "aAfdrukkenKarrenPlatenSaldi", B::Key},
    {2, K::Item, "InvoerenWijzigenDCBeginsaldos1", "&Invoeren / wijzigen karren- en platenbeginsaldo's", "aInvWijzKarrenPlatenBeginSaldi", B::Key},
    {2, K::Item, "InvoerenWijzigenDCSaldo1", "I&nvoeren / wijzigen karren- en platensaldi", "aInvWijzKarrenPlatenSaldi", B::Key},
    {2, K::Item, "DCSaldonaarHistorie1", "&Verdichten karren- en platensaldi", "aVerdichtenKarrenPlatenSaldi", B::Key},
    {1, K::Item, "OrdersArchiveren1", "Orderar&chivering", "aOrderArchivering", B::Key},
    {1, K::Group, "Factuurregistratie1", "Orderr&egistratie", "", B::None},
    {2, K::Item, "AfdrukkenNietAfgerekendeOrderregels1", "&Afdrukken 'Niet Afgerekende'  Orderregels", "aAfdrukkenNietAfgerOrdRgls", B::Key},
    {2, K::Item, "InvoerenWijzigenOrderregistratie1", "&Wijzigen niet afgehandelde/afgerekende orderregels", "aWijzNietAfgehOrdRgls", B::Key},
    {1, K::Group, "Afdrukken1", "&Overzichten", "", B::None},
    {2, K::Group, "Overzichten1", "&Lijsten uit stambestanden", "", B::None},
    {3, K::Item, "Fusten1", "&Fusten", "aAfdrukkenFusten", B::Key},
    {3, K::Item, "Medewerkers2", "&Medewerkers", "aAfdrukkenMedewerkers", B::Key},
    {3, K::Item, "Producten1", "&Producten", "aAfdrukkenProducten", B::Key},
    {3, K::Group, "Relaties2", "&Relaties", "", B::None},
    {4, K::Item, "OvzRelpMailcd", "Overzicht Relaties per &Mailingcode", "aAfdrukkenRelPerMailingcode", B::Key},
    {4, K::Item, "OvzRelpType", "Overzicht Relaties per &Type", "aAfdrukkenRelatiesPerType", B::Key},
    {2, K::Item, "Aanvoerbrieven1", "&Aanvoerbrieven", "aAfdrukkenOvzAanBrf", B::Key},
    {2, K::Item, "SelectieVensterNieuw1", "&Dagafschriften", "aAfdrukkenOvzDagafs", B::Key},
    {2, K::Item, "OverzichtTeeltopbrengstperm21", "&Koper- en teeltopbrengst per m2", "aAfdrukkenKoperTeeltOpbrPerM2", B::Key},
    {2, K::Item, "Overzichtteeltweektotalenperm21", "&Teelt weektotalen overzicht per m2", "aAfdrukkenTeeltWeekTotOvzPerM2", B::Key},
    {2, K::Item, "Selectievenster1", "&Selectievenster", "aSelectieVenster2", B::Key},
    {2, K::Item, "Verkoopstatistiek1", "Verkoopstatistiek", "aVerkoopstatistiek", B::KeyOnly},
    {2, K::Item, "RelatieVerk", "&Verkopen per koper", "aVerkopenPerKoper", B::Key},
    {2, K::Item, "ProdVerk", "Verkopen per &product", "aAfdrukkenOvzVerkPerProduct", B::Key},
    {2, K::Item, "OvzVerkPVBNProd", "Verkopen per V&BN product", "aAfdrukkenOvzVerkPerVBNProd", B::Key},
    {2, K::Item, "OverzichtVerkopenperRegistratiecode1", "Verkopen per re&gistratiecode", "aAfdrukkenOvzVerkPerRegCd", B::Key},
    {2, K::Item, "OverzichtVoorraad1", "V&oorraad", "aAfdrukkenOvzVoorraad", B::Key},
    {2, K::Item, "Verkoopoverzicht1", "V&erkoop", "aAfdrukkenOvzVerkoop", B::Key},
    {0, K::Group, "Controle1", "&Controle", "", B::None},
    {1, K::Item, "Beeldbankloggingbekijken1", "&Beeldbank logging", "aBeeldBankLogging", B::Key},
    {1, K::Item, "LogfileBekijken1", "B&erichtverwerking logging", "aBerichtverwerkingLogging", B::Key},
    {1, K::Group, "Bevestigingen1", "&Bevestigingen", "", B::None},
    {2, K::Item, "ControleBevestiging", "&Controle Bevestigingen", "aControleBevestigingen", B::Key},
    {2, K::Item, "VerwijderenBevestigingen1", "V&erwijderen Bevestigingen", "aVerwijderenBevestigingen", B::Key},
    {0, K::Group, "Support", "Support", "", B::None},
    {1, K::Item, "Teamviewer1", "Teamviewer", "aTeamviewer", B::Key},
    {0, K::Group, "Venster1", "V&ensters", "", B::None},
    {1, K::Item, "Info1", "&Info", "aInfo", B::Key},
    {1, K::Item, "Meldingen1", "Laatste &meldingen", "aLaatsteMeldingen", B::Key},
    {1, K::Item, "Taakbalk1", "&Snelknoppenbalk", "aSnelKnoppenBalk", B::Key},
    {1, K::Item, "Trapsgewijs1", "&Trapsgewijs", "aTrapsgewijs", B::Key},
};
// clang-format on

struct Catalogue {
    // In table order. The lookup by name stores positions in this vector, so it may not be sorted
    // or shortened after it is built.
    std::vector<TRightsCatalogueEntry> entries;
    QHash<QString, int> byName;      // upper-case name -> index
    // Looked up with the action name exactly as spelled, unlike the lookup by item name, which
    // ignores case.
    QHash<QString, QString> keyOf;   // action -> rights key
    QStringList keys;
    // The rights keys in catalogue order, each as the rights list is
    // compared (case-folded), with the action it governs.
    std::vector<std::pair<QString, QString>> foldedKeys;
};

// Builds the catalogue at the first call and keeps it until the program ends. References and
// pointers into it therefore stay valid for callers, and no code depends on the order in which
// static objects of different files are set up.
const Catalogue &TheCatalogue()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.entries.reserve(std::size(kCatalogue));
        for (const RawEntry &raw : kCatalogue) {
            TRightsCatalogueEntry entry;
            entry.level = raw.level;
            entry.kind = raw.kind;
            entry.name = QString::fromLatin1(raw.name);
            entry.caption = QString::fromUtf8(raw.caption);
            const QString action = QString::fromLatin1(raw.action);
            // This test and the next one overlap on purpose: Key fills both fields, NoKey the
            // bound action alone and KeyOnly the key's action alone. Groups and separators pass
            // neither, so both fields stay empty.
            if (raw.binding == B::Key || raw.binding == B::NoKey) {
                entry.boundAction = action;
            }
            if (raw.binding == B::Key || raw.binding == B::KeyOnly) {
                entry.keyOfAction = action;
            }
            // The size before push_back is the index this entry is about to get: 0 for
            // "Programma1", 1 for "Kiesbedrijf1". Moving this line below the push_back would make
            // each name point one entry too far.
            c.byName.insert(entry.name.toUpper(), int(c.entries.size()));
            // The three collections are filled together, so the list of keys and the folded pairs
            // keep the same order and cover the same entries.
            if (entry.IsRightsKey()) {
                c.keyOf.insert(entry.keyOfAction, entry.name);
                c.keys << entry.name;
                // Folding the names here, once, spares ForbiddenActions from doing it for the
                // whole catalogue at each call.
                c.foldedKeys.emplace_back(entry.name.toCaseFolded(), entry.keyOfAction);
            }
            c.entries.push_back(entry);
        }
        return c;
    }();
    return catalogue;
}

// Appends the entries from `index` on that lie at `level` (with their
// children) to `items`; returns the index of the first entry not taken.
std::size_t AddLevel(const std::vector<TRightsCatalogueEntry> &entries, std::size_t index, int level,
                     std::vector<TRightsMenuItem> &items)
{
    // An entry of a lower level belongs to a menu further up, so it ends this list and is left for
    // the caller to take.
    while (index < entries.size() && entries[index].level >= level) {
        const TRightsCatalogueEntry &entry = entries[index];
        TRightsMenuItem item;
        item.name = entry.name;
        item.caption = entry.caption;
        // Stepping on before the level test makes the index point at the following entry, the one
        // that shows whether this item has children. The bounds test is needed again because this
        // may have been the last entry.
        ++index;
        if (index < entries.size() && entries[index].level > level) {
            // The level of the first child sets the level of the nested list. For "SysteemBeheer1"
            // at level 1 the next entry, "Backupmaken1", is at 2, so the call collects the entries
            // from level 2 on and stops at "VerwerkenBerichten1", which is back at 1 and becomes
            // the next sibling.
            index = AddLevel(entries, index, entries[index].level, item.children);
        }
        // Has to wait until the children are in, since the item is moved away here.
        items.push_back(std::move(item));
    }
    return index;
}

}  // namespace

// Hands out the shared catalogue itself and not a copy; the reference stays valid for the rest of
// the run.
const std::vector<TRightsCatalogueEntry> &RightsCatalogue()
{
    return TheCatalogue().entries;
}

// Converts the flat list into nested items. Each call builds a new tree that belongs to the
// caller, so changing it leaves the catalogue as it was.
std::vector<TRightsMenuItem> RightsCatalogueMenu()
{
    std::vector<TRightsMenuItem> menu;
    // Starting at entry 0 with level 0 takes in the whole table, because no row has a level below
    // 0.
    AddLevel(RightsCatalogue(), 0, 0, menu);
    return menu;
}

// Finds an entry by item name, without regard to case or to spaces around it, so " fotos " finds
// "Fotos". Groups and separators are found as well. Returns null for an unknown name; otherwise
// the pointer is into the shared catalogue and the caller must not delete it.
const TRightsCatalogueEntry *FindCatalogueEntry(const QString &name)
{
    const Catalogue &c = TheCatalogue();
    // The name has to be converted in the same way as when the lookup was filled, with toUpper;
    // another conversion on one side would make entries impossible to find.
    const auto found = c.byName.constFind(name.trimmed().toUpper());
    return found == c.byName.constEnd() ? nullptr : &c.entries[std::size_t(*found)];
}

QStringList RightsKeys()
{
    return TheCatalogue().keys;
}

// Gives an empty string for an action without a key and also for an action name the catalogue does
// not have; callers cannot tell the two apart.
QString RightsKeyOfAction(const QString &actionName)
{
    return TheCatalogue().keyOf.value(actionName);
}

// Decides for one action. An action without a rights key is allowed, and so is a misspelled action
// name, since neither has a key to check. With a key, the value in the rights list must not be
// blank; which character it holds makes no difference.
bool ActionAllowed(const TStrList &rights, const QString &actionName)
{
    const QString key = RightsKeyOfAction(actionName);
    return key.isEmpty() || !IsBlank(rights.Values(key));
}

// Gives the actions whose rights key has a blank value, in catalogue order. It reads the list into
// a hash in one pass and then looks up each key, where asking ActionAllowed per action would
// search the list again each time.
QStringList ForbiddenActions(const TStrList &rights)
{
    // The list read once, as Values reads it for each name: the value of a
    // name is that of its first line, the name compared without regard to
    // case.
    QHash<QString, QString> values;
    // An upper limit: lines without an equals sign and repeated names take no place.
    values.reserve(rights.Count());
    for (int i = 0; i < rights.Count(); ++i) {
        const QString line = rights.Get(i);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Such a line has no name and value to split. A line that starts with the equals sign does
        // pass and is stored under an empty name, which does no harm because no catalogue entry
        // has an empty name.
        if (equals < 0) {
            continue;
        }
        // Must be folded like the names in foldedKeys, or the lookup below would miss them. The
        // name is not trimmed, so a space before the equals sign makes it a different name.
        const QString name = line.left(equals).toCaseFolded();
        // Keeps the first line of a name: with "Fotos=J" followed by "FOTOS=", the value stays "J"
        // and the action remains allowed.
        if (!values.contains(name)) {
            // The split is at the first equals sign, so the value may contain more of them:
            // "a=b=c" gives the value "b=c".
            values.insert(name, line.mid(equals + 1));
        }
    }
    QStringList forbidden;
    // A name missing from the list yields an empty value and counts as forbidden, so an empty
    // rights list forbids all actions that have a key.
    for (const auto &[foldedName, action] : TheCatalogue().foldedKeys) {
        // Blank is empty or spaces only: a value of another character (a
        // tab) allows the action.
        if (IsBlank(values.value(foldedName))) {
            forbidden << action;
        }
    }
    return forbidden;
}

namespace {

// Appends the lines of `from` whose name is not in the catalogue, value included. Lines with a
// blank name are dropped. Catalogue names are skipped because both callers have already written a
// line for each of them.
void AddOutsideCatalogue(const TStrList &from, TStrList &to)
{
    for (int i = 0; i < from.Count(); ++i) {
        const QString name = from.Names(i);
        // The last test looks in the growing target list, so it catches repeats within `from` as
        // well as names added by an earlier call; the first line of a name is the one that stays.
        if (name.trimmed().isEmpty() || FindCatalogueEntry(name) != nullptr || to.IndexOfName(name) >= 0) {
            continue;
        }
        to.Add(from.Get(i));
    }
}

}  // namespace

// Puts a rights list in catalogue order, with one line per entry, groups and separators included.
// An entry without a value still gets its line, such as "N9=", so the result has the same lines up
// front whatever the input held.
TStrList CatalogueRightsList(const TStrList &rights)
{
    TStrList list;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        list.Add(entry.name + QLatin1Char('=') + rights.Values(entry.name));
    }
    AddOutsideCatalogue(rights, list);
    return list;
}

// Combines newly collected rights with the stored ones. For catalogue names `collected` alone
// decides: if it has no value for "Fotos" while `stored` has "Fotos=J", the result is "Fotos=" and
// the right is gone. The stored list adds just the names that neither the catalogue nor
// `collected` has.
TStrList MergeRights(const TStrList &collected, const TStrList &stored)
{
    TStrList merged;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        merged.Add(entry.name + QLatin1Char('=') + collected.Values(entry.name));
    }
    // The order of these two calls settles conflicts, because a name already present is not added
    // again. With "X=1" collected and "X=2" and "Y=3" stored, the result ends with "X=1" and
    // "Y=3"; swapped, the old "X=2" would win.
    AddOutsideCatalogue(collected, merged);
    AddOutsideCatalogue(stored, merged);
    return merged;
}
