#include "core/rights_catalogue.h"

#include <QHash>

#include <iterator>

namespace {

using K = TRightsCatalogueEntry::Kind;

struct RawEntry {
    int level;
    K kind;
    const char *name;
    const char *caption;
    const char *boundAction;
    const char *keyOfAction;
};

// The catalogue menu, depth first: level, kind, name, caption, the action
// the item is bound to, the action whose rights key it is.
constexpr RawEntry kCatalogue[] = {
    {0, K::Group, "Programma1", "&Programma", "", ""},
    {1, K::Item, "Kiesbedrijf1", "&Kies bedrijf en locatie", "aKiesBedrijfEnLocatie", "aKiesBedrijfEnLocatie"},
    {1, K::Group, "SysteemBeheer1", "&Systeembeheer", "", ""},
    {2, K::Item, "Backupmaken1", "&Backup maken", "aBackupMaken2", "aBackupMaken2"},
    {2, K::Item, "Databaseinformatie1", "&Database-Informatie", "aDatabaseInformatie", "aDatabaseInformatie"},
    {2, K::Item, "FTPclient1", "FTP Client", "aFTPClient2", "aFTPClient2"},
    {2, K::Item, "Pakketinstellingen", "&Pakketinstellingen", "aPakketInst", "aPakketInst"},
    {2, K::Item, "Systeeminstellingen", "&Systeeminstellingen", "aSysteemInstellingen", "aSysteemInstellingen"},
    {2, K::Item, "Verwijderblokkeerbestand1", "&Verwijder blokkeerbestand", "aVerwijderBlokkeerBestand2", "aVerwijderBlokkeerBestand2"},
    {2, K::Item, "Zoeknaartekstinbestanden1", "&Zoek naar tekst in bestanden", "aZoekNaarTekstInBestanden", "aZoekNaarTekstInBestanden"},
    {2, K::Separator, "N9", "-", "", ""},
    {2, K::Item, "Printers", "Gebruikte printers", "aGebruiktePrinters", "aGebruiktePrinters"},
    {2, K::Item, "HerindexerenBestanden1", "&Herindexeren Bestanden en Opruimen Blokkering", "aHerindexeren", "aHerindexeren"},
    {2, K::Item, "Lettertype1", "&Lettertype Muteervenster...", "aLettertypeMuteerVenster", "aLettertypeMuteerVenster"},
    {2, K::Item, "ZoekVenletter1", "Lettertype &Zoekvenster...", "aLettertypeZoekVenster", "aLettertypeZoekVenster"},
    {2, K::Separator, "N10", "-", "", ""},
    {2, K::Item, "GebruikersrechtenInvoerenWijzigen1", "&Invoeren / Wijzigen Gebruikersrechten", "aGebruikersrechten", "aGebruikersrechten"},
    {2, K::Item, "IWGebruikersrechtenPDA", "I&nvoeren / Wijzigen Gebruikersrechten PDA", "aInvoerenWijzigenGebruikersrechtenPDA", ""},
    {2, K::Separator, "N11", "-", "", ""},
    {2, K::Group, "Importeren1", "&Importeren", "", ""},
    {3, K::Item, "Briefnummerreeksophalen1", "&Briefnummerreeks FloraHolland ophalen", "aBriefnummerReeks", "aBriefnummerReeks"},
    {3, K::Item, "BriefnummerreeksRheinMaasophalen1", "B&riefnummerreeks Rhein Maas ophalen", "aBriefnummerreeksRheinMaas", "aBriefnummerreeksRheinMaas"},
    {3, K::Item, "FlorecomBedrijfscodesUpdate1", "&Florecom Update Bedrijfscodes", "aFlorecomUpdateBedrijfscodes", "aFlorecomUpdateBedrijfscodes"},
    {3, K::Item, "FlorecomUpdateEmailadressen1", "F&lorecom Update Emailadressen", "aFlorecomUpdateEmailadressen", "aFlorecomUpdateEmailadressen"},
    {3, K::Item, "Importerencodelijsten1", "Fl&orecom Update VBN-producten", "aFlorecomUpdateVBNProd", "aFlorecomUpdateVBNProd"},
    {3, K::Item, "Gegevenslijsten1", "&Gegevenslijsten", "aGegevenslijsten", "aGegevenslijsten"},
    {3, K::Item, "ImporterenVoorraad1", "&Importeren Voorraad", "aImporterenVoorraad", "aImporterenVoorraad"},
    {3, K::Item, "Sorteerkenmerkgeldigewaardenupdate1", "&Sorteerkenmerk geldige waarden update", "aSortKenmGeldigeWaardenUpdate", "aSortKenmGeldigeWaardenUpdate"},
    {3, K::Item, "VeilgroepenBleiswijkupdate1", "Veilgroepen Bleiswijk update", "aVeilgroepenBleiswijkUpdate", "aVeilgroepenBleiswijkUpdate"},
    {3, K::Item, "VeilgroepenRheinMaasupdate1", "&Veilgroepen Rhein Maas update", "aVeilgroepenRheinMaasUpdate", "aVeilgroepenRheinMaasUpdate"},
    {2, K::Group, "Exporteren1", "&Exporteren", "", ""},
    {3, K::Item, "Aanvoerbrievenexporteren1", "&Aanvoerbrieven exporteren", "aAanvoerbrievenExporteren", "aAanvoerbrievenExporteren"},
    {3, K::Item, "Dagafschriftenexporteren1", "&Dagafschriften exporteren", "aDagafschriftenExporteren", "aDagafschriftenExporteren"},
    {3, K::Item, "GegevensKlaarzettenvoorIBS1", "&Gegevens Klaarzetten voor IBS", "aGegevensKlaarzettenVoorIBS", "aGegevensKlaarzettenVoorIBS"},
    {2, K::Separator, "N6", "-", "", ""},
    {2, K::Item, "Opschonen1", "Archief &Opschonen", "aArchiefOpschonen", "aArchiefOpschonen"},
    {2, K::Group, "Conversie1", "&Conversie", "", ""},
    {3, K::Item, "DubbeleRelatiesOpruimen1", "&Dubbele Relaties Samenvoegen", "aDubbeleRelatiesSamenvoegen", "aDubbeleRelatiesSamenvoegen"},
    {3, K::Item, "Dubbelerelatiesverwijderen1", "D&ubbele Relaties Verwijderen", "aDubbeleRelatiesVerwijderen", "aDubbeleRelatiesVerwijderen"},
    {3, K::Item, "DubbeleProductenSamenvoegen1", "Dubbele &Producten Samenvoegen", "aDubbeleProductenSamenvoegen", "aDubbeleProductenSamenvoegen"},
    {3, K::Item, "ConversieOrderregelsorteringenvoorloopnullen1", "Con&versie Orderregelsorteringen voorloopnullen", "aConvOrdRSortVoorlNul", "aConvOrdRSortVoorlNul"},
    {3, K::Item, "ConversiePrivaTeeltAssist1", "Co&nversie Priva Teelt-Assist", "aConvPrivaTA", "aConvPrivaTA"},
    {3, K::Item, "ConversiePrivaOrderAssist1", "&Conversie Priva Order-Assist", "aConvPrivaOA", "aConvPrivaOA"},
    {3, K::Item, "ConversiePrivaOrderAssistTran", "C&onversie Priva Order-Assist Transacties", "aConPrivaOATrans", "aConPrivaOATrans"},
    {3, K::Item, "OpschonenDagafschriftTeelten1", "Op&schonen Dagafschrift Teelten", "aOpschonenDagafsTeelten", "aOpschonenDagafsTeelten"},
    {3, K::Item, "Locatiesopschonen1", "Opsc&honen Locaties", "aOpschonenLocaties", "aOpschonenLocaties"},
    {3, K::Item, "InlezenFloraHollandsoftwareaccounts1", "In&lezen FloraHolland software-accounts", "aInlezenFHSWAccounts", "aInlezenFHSWAccounts"},
    {3, K::Item, "InlezenFlowav25brieflayouts1", "&Inlezen layouts", "aInlezenLayouts2", "aInlezenLayouts2"},
    {3, K::Item, "NummerconversieFloraHolland1", "Nu&mmerconversie FloraHolland", "aNummerConversieFH2", "aNummerConversieFH2"},
    {3, K::Item, "ConversieOrderregelsStatusAfgeleverd", "Conv&ersie Orderregels Status Afgeleverd", "aConvOrdrglsStatusAfgeleverd2", "aConvOrdrglsStatusAfgeleverd2"},
    {3, K::Item, "ConversieFANSDagafschriftenhercontrole1", "Conversie FANS Dagafschriften hercontrole", "", "aConversieFANSDagAfs"},
    {1, K::Item, "VerwerkenBerichten1", "&Verwerken Berichten", "aVerwerkenBerichten", "aVerwerkenBerichten"},
    {1, K::Separator, "N2", "-", "", ""},
    {1, K::Item, "Afsluiten1", "&Afsluiten", "aAfsluiten2", "aAfsluiten2"},
    {0, K::Group, "Bestellingen1", "&Inkoop", "", ""},
    {1, K::Item, "AfdrukkenBestelling1", "&Afdrukken Inkoopopdracht", "aAfdrukkenInkoopOpdr", "aAfdrukkenInkoopOpdr"},
    {1, K::Item, "InkoopOpdracht", "&Invoeren / Wijzigen Inkoopopdrachten", "aInvoerenWijzigenInkoopOpdr", "aInvoerenWijzigenInkoopOpdr"},
    {1, K::Item, "OntvangenArtikelen1", "&Ontvangen Producten", "aOntvangenProd", "aOntvangenProd"},
    {0, K::Group, "Aanbieding1", "&Aanbod", "", ""},
    {1, K::Item, "AfdrAanbMailing", "Afdrukken Aanbiedingen (&Mailingcode)", "aAfdrAanbiedingenMailingcode", "aAfdrAanbiedingenMailingcode"},
    {1, K::Item, "AfdrAanbRel", "Afdrukken Aanbiedingen (&Relatie)", "aAfdrAanbiedingenRelatie", "aAfdrAanbiedingenRelatie"},
    {1, K::Item, "Aanbod", "&Invoeren / Wijzigen Aanbieding", "aInvoerenWijzigenAanbieding", "aInvoerenWijzigenAanbieding"},
    {0, K::Group, "Verkoop1", "&Verkoop", "", ""},
    {1, K::Item, "VerkoopOrders", "&Aanvoerbrieven / verkooporders", "aAanvoerbrievenVerkOrd", "aAanvoerbrievenVerkOrd"},
    {1, K::Item, "Verkoopordersverzendennaarcentrale1", "&Centrale Postbus", "aCentralePostbus2", "aCentralePostbus2"},
    {1, K::Item, "FEOrders", "&FlorEcom-orders", "aFlorecomOrders", "aFlorecomOrders"},
    {1, K::Item, "Verkoopprognose1", "&Verkoopprognose", "aVerkoopPrognose2", "aVerkoopPrognose2"},
    {1, K::Item, "Verkoopstatus1", "V&erkoopstatus", "aVerkoopStatus2", "aVerkoopStatus2"},
    {1, K::Separator, "N4", "-", "", ""},
    {1, K::Group, "Afdrukken2", "Afdrukken", "", ""},
    {2, K::Item, "AanvoerbrievenMaken1", "&Aanvoerbrief", "aAfdrukkenAanvoerbrief", "aAfdrukkenAanvoerbrief"},
    {2, K::Item, "OverzichtAfgekeurdeDagafschriften1", "A&fgekeurde dagafschriften", "aAfdrukkenAfgekeurdeDagafs", "aAfdrukkenAfgekeurdeDagafs"},
    {2, K::Item, "Afleverbonafdrukken1", "Af&leverbon", "aAfdrukkenAfleverbon", "aAfdrukkenAfleverbon"},
    {2, K::Item, "Afleverbonincrementeel1", "Afl&everbon (incrementeel)", "aAfdrukkenAfleverbonIncr", "aAfdrukkenAfleverbonIncr"},
    {2, K::Item, "ArchiefAfleverbonAfdrukken1", "A&rchiefafleverbon", "aAfdrukkenArchiefAfleverbon", "aAfdrukkenArchiefAfleverbon"},
    {2, K::Item, "ArchieffactuurAfdrukken1", "Ar&chieffactuur", "aAfdrukkenArchiefFactuur", "aAfdrukkenArchiefFactuur"},
    {2, K::Item, "AfdrGeselDagafs", "&Dagafschriften (selectie)", "aAfdrukkenDagafsSel", "aAfdrukkenDagafsSel"},
    {2, K::Item, "Dagafschriftennognietafgedrukt1", "Da&gafschriften (niet afgedrukte - afgelopen 2 dagen)", "aAfdrukkenDagafsAfgelopen2Dagen", "aAfdrukkenDagafsAfgelopen2Dagen"},
    {2, K::Item, "FakturenAfdrukken1", "&Factuur", "aAfdrukkenFactuur", "aAfdrukkenFactuur"},
    {2, K::Item, "OrderbevestigingAfdrukken1", "&Orderbevestiging", "aAfdrukkenOrderBev", "aAfdrukkenOrderBev"},
    {2, K::Group, "RaaplijstAfdrukken1", "&Raaplijst", "", ""},
    {3, K::Item, "perdatum1", "Per &datum", "", "aAfdrukkenRaapLstDatum"},
    {3, K::Item, "Perdatumtijdenproductgegroepeerd1", "&Raaplijst per datum, tijd en product gegroepeerd", "aAfdrukkenRaapLstDatumTijdProd", "aAfdrukkenRaapLstDatumTijdProd"},
    {3, K::Item, "PerOrder1", "Raaplijst per &order", "aAfdrukkenRaapLstPerOrder", "aAfdrukkenRaapLstPerOrder"},
    {2, K::Item, "VerzamelfacturenAfdrukken1", "&Verzamelfactuur", "aAfdrukkenVerzamelFactuur", "aAfdrukkenVerzamelFactuur"},
    {1, K::Separator, "N7", "-", "", ""},
    {1, K::Item, "AanvoerbrievenklaarzettenvoorVerzenden1", "Aanvoerbrieven &klaarzetten voor verzenden", "aAanvBrfKlaarZetten", "aAanvBrfKlaarZetten"},
    {1, K::Item, "Aanvoerbrievenomnummeren1", "Aa&nvoerbrieven omnummeren", "aAanvBrfOmnummeren", "aAanvBrfOmnummeren"},
    {1, K::Item, "Fotokoppelenaanorderregels1", "Foto koppelen aan &orderregels", "aFotoKoppelen", "aFotoKoppelen"},
    {1, K::Item, "OrderzoekenperAanvoerbrief1", "Order &zoeken per aanvoerbrief", "aOrdZoekenPerAvbrf", "aOrdZoekenPerAvbrf"},
    {1, K::Separator, "N8", "-", "", ""},
    {1, K::Group, "Dagafschriften2", "&Dagafschriften", "", ""},
    {2, K::Item, "BIMutaties1", "&BI mutaties", "aDagafsBIMutaties", "aDagafsBIMutaties"},
    {2, K::Item, "ContrDagafs", "&Controle", "aDagafsControle", "aDagafsControle"},
    {2, K::Item, "CorrigerenDagafschriften1", "C&orrigeren", "aDagafsCorrigeren", "aDagafsCorrigeren"},
    {2, K::Item, "Dagafschriftenteeltopbrengstberekenen1", "&Dagafschriften-teeltopbrengst (her)berekenen", "aDagafsTeeltOpbrHerBerek", "aDagafsTeeltOpbrHerBerek"},
    {2, K::Item, "Dagafschriftteeltenvullen1", "D&agafschrift-teelten vullen", "aDagafsTeeltVullen", "aDagafsTeeltVullen"},
    {2, K::Item, "DagafschriftenVerwijderen1", "&Verwijderen", "aDagafsVerwijderen", "aDagafsVerwijderen"},
    {2, K::Item, "WijzDagafschr", "&Wijzigen", "aDagafsInvoerenWijzigen", "aDagafsInvoerenWijzigen"},
    {0, K::Group, "Etiketten1", "E&tiketten", "", ""},
    {1, K::Item, "RAKstickers1", "&RAK-stickers", "aRakStickers2", "aRakStickers2"},
    {1, K::Group, "AfdrukkenProductetiketten1", "&Productetiketten", "", ""},
    {2, K::Item, "EEGPlantenpaspoort1", "&EEG Plantenpaspoort", "aEEGPlantenPaspoort", "aEEGPlantenPaspoort"},
    {2, K::Item, "OrderProductetiketten1", "&Order Productetiketten", "aOrderProdEtiketten", "aOrderProdEtiketten"},
    {0, K::Group, "Expeditie", "E&xpeditie", "", ""},
    {1, K::Group, "Ritten1", "&Ritten", "", ""},
    {2, K::Item, "Ritten2", "&Ritten", "aRitten2", "aRitten2"},
    {2, K::Item, "Rittenovernemen1", "Ritten &overnemen", "aRittenOvernemen", "aRittenOvernemen"},
    {2, K::Item, "Standaardritten1", "&Standaard ritten", "aStandaardRitten", "aStandaardRitten"},
    {1, K::Item, "TrEnTr", "&Tracking and tracing", "aTrackTrace", "aTrackTrace"},
    {1, K::Item, "TransportplanningAfdrukken1", "Tra&nsportplanning afdrukken", "aAfdrukkenTransportPlanning", "aAfdrukkenTransportPlanning"},
    {1, K::Item, "Transportopdracht1", "T&ransportopdracht", "aTransportOpdr", "aTransportOpdr"},
    {1, K::Item, "Uitgangscontrole1", "&Uitgangscontrole", "aUitgangsContr", "aUitgangsContr"},
    {0, K::Group, "Stambestanden1", "&Stambestanden", "", ""},
    {1, K::Item, "Bedrijfsgegevens", "&Bedrijfsgegevens", "aBedrijfsgegevens", "aBedrijfsgegevens"},
    {1, K::Group, "BTWgegevens1", "BT&W gegevens", "", ""},
    {2, K::Item, "BTWGroepen1", "BTW &groepen", "aBTWGroepen", "aBTWGroepen"},
    {2, K::Item, "CodesBTW1", "BTW &codes", "aBTWCodes", "aBTWCodes"},
    {1, K::Item, "Fusten", "&Fusten", "aFusten", "aFusten"},
    {1, K::Item, "InvoerenWijzigenOmzetrek", "&Grootboekrekeningen", "aGrootboekrekeningen", "aGrootboekrekeningen"},
    {1, K::Item, "Landen", "&Landen", "aLanden", "aLanden"},
    {1, K::Group, "Productengegevens1", "&Productgegevens", "", ""},
    {2, K::Item, "Producten", "&Invoeren / Wijzigen Producten", "aInvoerenWijzigenProd", "aInvoerenWijzigenProd"},
    {2, K::Item, "InvoerenWijzigenKwaliteiten1", "Invoeren / Wijzigen &Kwaliteiten", "aInvoerenWijzigenKwal", "aInvoerenWijzigenKwal"},
    {2, K::Item, "InvoerenWijzigenRegistratiecodes1", "Invoeren / Wijzigen &Registratiecodes", "aInvoerenWijzigenRegCd", "aInvoerenWijzigenRegCd"},
    {2, K::Item, "Fotos", "&Foto's", "aFotos", "aFotos"},
    {2, K::Group, "Gewasgegevens1", "&Gewasgegevens", "", ""},
    {3, K::Item, "Cultivarts1", "&Cultivars", "aCultivars", "aCultivars"},
    {3, K::Item, "Geslachten1", "Ges&lachten", "aGeslachten", "aGeslachten"},
    {3, K::Item, "Gewassen1", "&Gewassen", "aGewasgegevens", "aGewasgegevens"},
    {3, K::Item, "Soorten1", "&Soorten", "aSoorten", "aSoorten"},
    {2, K::Item, "VBNBTWcodes1", "VBN &BTW codes", "aVBNBTWCodes", "aVBNBTWCodes"},
    {2, K::Item, "ProdVBN", "VBN &Producten", "aVBNProducten", "aVBNProducten"},
    {2, K::Item, "ProductgroepenVBN1", "&VBN Productgroepen", "aVBNProdGroep", "aVBNProdGroep"},
    {2, K::Item, "Sorteringskenmerken1", "VBN &Sorteringskenmerken", "aVBNSortKenm", "aVBNSortKenm"},
    {2, K::Item, "VBNRegelgevingcodes1", "VBN &Regelgevingcodes", "aVBNRegelgevingcodes", "aVBNRegelgevingcodes"},
    {2, K::Item, "Verkoopeenheden1", "VBN Ver&koopeenheden", "aVBNVerkEenh", "aVBNVerkEenh"},
    {1, K::Group, "Relatiegegevens1", "&Relatiegegevens", "", ""},
    {2, K::Item, "Relaties", "&Invoeren / Wijzigen Relaties", "aInvoerenWijzigenRelaties", "aInvoerenWijzigenRelaties"},
    {2, K::Item, "Incotermen1", "In&cotermen", "aIncotermen", "aIncotermen"},
    {2, K::Item, "Mailingcodes1", "&Mailingcodes", "aMailingCodes", "aMailingCodes"},
    {2, K::Item, "Medewerkers1", "M&edewerkers", "aMedewerkers", "aMedewerkers"},
    {2, K::Item, "RelatieProductPrijzen1", "Relatie-Product-&Afspraken", "aRelProdPrijzen", "aRelProdPrijzen"},
    {2, K::Item, "Relatietype1", "Relatie&typen", "aRelatieTypen", "aRelatieTypen"},
    {2, K::Item, "Transportmiddelen1", "Tra&nsportmiddelen", "aTransportMiddelen", "aTransportMiddelen"},
    {1, K::Item, "Teelten", "&Teelten", "aTeelten", "aTeelten"},
    {1, K::Item, "Valutas1", "V&aluta's", "aValutas", "aValutas"},
    {1, K::Group, "Veilinggegevens1", "&Veilinggegevens", "", ""},
    {2, K::Item, "Veilingen", "&Invoeren / Wijzigen Veilingen", "aInvoerenWijzigenVeilingen", "aInvoerenWijzigenVeilingen"},
    {2, K::Item, "Veilcentra", "V&eilcentra", "aVeilcentra", "aVeilcentra"},
    {2, K::Item, "Veilgroepen", "&Veilgroepen", "aVeilgroepen", "aVeilgroepen"},
    {2, K::Item, "VasteLocaties1", "Vaste &Locaties", "aVasteLocaties", "aVasteLocaties"},
    {0, K::Group, "Management1", "Management", "", ""},
    {1, K::Item, "Betalingscontrole1", "&Betalingscontrole", "aBetalingsControle2", "aBetalingsControle2"},
    {1, K::Item, "Verkoopcontrole1", "V&erkoopcontrole", "aVerkoopcontrole2", "aVerkoopcontrole2"},
    {1, K::Group, "DCSaldo1", "&Karren- en platensaldo", "", ""},
    {2, K::Item, "OverzichtDCSaldo1", "&Afdrukken karren- en platensaldi", "aAfdrukkenKarrenPlatenSaldi", "aAfdrukkenKarrenPlatenSaldi"},
    {2, K::Item, "InvoerenWijzigenDCBeginsaldos1", "&Invoeren / wijzigen karren- en platenbeginsaldo's", "aInvWijzKarrenPlatenBeginSaldi", "aInvWijzKarrenPlatenBeginSaldi"},
    {2, K::Item, "InvoerenWijzigenDCSaldo1", "I&nvoeren / wijzigen karren- en platensaldi", "aInvWijzKarrenPlatenSaldi", "aInvWijzKarrenPlatenSaldi"},
    {2, K::Item, "DCSaldonaarHistorie1", "&Verdichten karren- en platensaldi", "aVerdichtenKarrenPlatenSaldi", "aVerdichtenKarrenPlatenSaldi"},
    {1, K::Item, "OrdersArchiveren1", "Orderar&chivering", "aOrderArchivering", "aOrderArchivering"},
    {1, K::Group, "Factuurregistratie1", "Orderr&egistratie", "", ""},
    {2, K::Item, "AfdrukkenNietAfgerekendeOrderregels1", "&Afdrukken 'Niet Afgerekende'  Orderregels", "aAfdrukkenNietAfgerOrdRgls", "aAfdrukkenNietAfgerOrdRgls"},
    {2, K::Item, "InvoerenWijzigenOrderregistratie1", "&Wijzigen niet afgehandelde/afgerekende orderregels", "aWijzNietAfgehOrdRgls", "aWijzNietAfgehOrdRgls"},
    {1, K::Group, "Afdrukken1", "&Overzichten", "", ""},
    {2, K::Group, "Overzichten1", "&Lijsten uit stambestanden", "", ""},
    {3, K::Item, "Fusten1", "&Fusten", "aAfdrukkenFusten", "aAfdrukkenFusten"},
    {3, K::Item, "Medewerkers2", "&Medewerkers", "aAfdrukkenMedewerkers", "aAfdrukkenMedewerkers"},
    {3, K::Item, "Producten1", "&Producten", "aAfdrukkenProducten", "aAfdrukkenProducten"},
    {3, K::Group, "Relaties2", "&Relaties", "", ""},
    {4, K::Item, "OvzRelpMailcd", "Overzicht Relaties per &Mailingcode", "aAfdrukkenRelPerMailingcode", "aAfdrukkenRelPerMailingcode"},
    {4, K::Item, "OvzRelpType", "Overzicht Relaties per &Type", "aAfdrukkenRelatiesPerType", "aAfdrukkenRelatiesPerType"},
    {2, K::Item, "Aanvoerbrieven1", "&Aanvoerbrieven", "aAfdrukkenOvzAanBrf", "aAfdrukkenOvzAanBrf"},
    {2, K::Item, "SelectieVensterNieuw1", "&Dagafschriften", "aAfdrukkenOvzDagafs", "aAfdrukkenOvzDagafs"},
    {2, K::Item, "OverzichtTeeltopbrengstperm21", "&Koper- en teeltopbrengst per m2", "aAfdrukkenKoperTeeltOpbrPerM2", "aAfdrukkenKoperTeeltOpbrPerM2"},
    {2, K::Item, "Overzichtteeltweektotalenperm21", "&Teelt weektotalen overzicht per m2", "aAfdrukkenTeeltWeekTotOvzPerM2", "aAfdrukkenTeeltWeekTotOvzPerM2"},
    {2, K::Item, "Selectievenster1", "&Selectievenster", "aSelectieVenster2", "aSelectieVenster2"},
    {2, K::Item, "Verkoopstatistiek1", "Verkoopstatistiek", "", "aVerkoopstatistiek"},
    {2, K::Item, "RelatieVerk", "&Verkopen per koper", "aVerkopenPerKoper", "aVerkopenPerKoper"},
    {2, K::Item, "ProdVerk", "Verkopen per &product", "aAfdrukkenOvzVerkPerProduct", "aAfdrukkenOvzVerkPerProduct"},
    {2, K::Item, "OvzVerkPVBNProd", "Verkopen per V&BN product", "aAfdrukkenOvzVerkPerVBNProd", "aAfdrukkenOvzVerkPerVBNProd"},
    {2, K::Item, "OverzichtVerkopenperRegistratiecode1", "Verkopen per re&gistratiecode", "aAfdrukkenOvzVerkPerRegCd", "aAfdrukkenOvzVerkPerRegCd"},
    {2, K::Item, "OverzichtVoorraad1", "V&oorraad", "aAfdrukkenOvzVoorraad", "aAfdrukkenOvzVoorraad"},
    {2, K::Item, "Verkoopoverzicht1", "V&erkoop", "aAfdrukkenOvzVerkoop", "aAfdrukkenOvzVerkoop"},
    {0, K::Group, "Controle1", "&Controle", "", ""},
    {1, K::Item, "Beeldbankloggingbekijken1", "&Beeldbank logging", "aBeeldBankLogging", "aBeeldBankLogging"},
    {1, K::Item, "LogfileBekijken1", "B&erichtverwerking logging", "aBerichtverwerkingLogging", "aBerichtverwerkingLogging"},
    {1, K::Group, "Bevestigingen1", "&Bevestigingen", "", ""},
    {2, K::Item, "ControleBevestiging", "&Controle Bevestigingen", "aControleBevestigingen", "aControleBevestigingen"},
    {2, K::Item, "VerwijderenBevestigingen1", "V&erwijderen Bevestigingen", "aVerwijderenBevestigingen", "aVerwijderenBevestigingen"},
    {0, K::Group, "Support", "Support", "", ""},
    {1, K::Item, "Teamviewer1", "Teamviewer", "aTeamviewer", "aTeamviewer"},
    {0, K::Group, "Venster1", "V&ensters", "", ""},
    {1, K::Item, "Info1", "&Info", "aInfo", "aInfo"},
    {1, K::Item, "Meldingen1", "Laatste &meldingen", "aLaatsteMeldingen", "aLaatsteMeldingen"},
    {1, K::Item, "Taakbalk1", "&Snelknoppenbalk", "aSnelKnoppenBalk", "aSnelKnoppenBalk"},
    {1, K::Item, "Trapsgewijs1", "&Trapsgewijs", "aTrapsgewijs", "aTrapsgewijs"},
};

struct Catalogue {
    std::vector<TRightsCatalogueEntry> entries;
    QHash<QString, int> byName;      // upper-case name -> index
    QHash<QString, QString> keyOf;   // action -> rights key
    QStringList keys;
};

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
            entry.boundAction = QString::fromLatin1(raw.boundAction);
            entry.keyOfAction = QString::fromLatin1(raw.keyOfAction);
            c.byName.insert(entry.name.toUpper(), int(c.entries.size()));
            if (entry.IsRightsKey()) {
                c.keyOf.insert(entry.keyOfAction, entry.name);
                c.keys << entry.name;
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
    while (index < entries.size() && entries[index].level >= level) {
        const TRightsCatalogueEntry &entry = entries[index];
        TRightsMenuItem item;
        item.name = entry.name;
        item.caption = entry.caption;
        ++index;
        if (index < entries.size() && entries[index].level > level) {
            index = AddLevel(entries, index, entries[index].level, item.children);
        }
        items.push_back(std::move(item));
    }
    return index;
}

}  // namespace

const std::vector<TRightsCatalogueEntry> &RightsCatalogue()
{
    return TheCatalogue().entries;
}

std::vector<TRightsMenuItem> RightsCatalogueMenu()
{
    std::vector<TRightsMenuItem> menu;
    AddLevel(RightsCatalogue(), 0, 0, menu);
    return menu;
}

const TRightsCatalogueEntry *FindCatalogueEntry(const QString &name)
{
    const Catalogue &c = TheCatalogue();
    const auto found = c.byName.constFind(name.trimmed().toUpper());
    return found == c.byName.constEnd() ? nullptr : &c.entries[std::size_t(*found)];
}

QStringList RightsKeys()
{
    return TheCatalogue().keys;
}

QString RightsKeyOfAction(const QString &actionName)
{
    return TheCatalogue().keyOf.value(actionName);
}

bool ActionAllowed(const TStrList &rights, const QString &actionName)
{
    const QString key = RightsKeyOfAction(actionName);
    return key.isEmpty() || !rights.Values(key).trimmed().isEmpty();
}

QStringList ForbiddenActions(const TStrList &rights)
{
    QStringList forbidden;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        if (entry.IsRightsKey() && rights.Values(entry.name).trimmed().isEmpty()) {
            forbidden << entry.keyOfAction;
        }
    }
    return forbidden;
}

namespace {

void AddOutsideCatalogue(const TStrList &from, TStrList &to)
{
    for (int i = 0; i < from.Count(); ++i) {
        const QString name = from.Names(i);
        if (name.trimmed().isEmpty() || FindCatalogueEntry(name) != nullptr || to.IndexOfName(name) >= 0) {
            continue;
        }
        to.Add(from.Get(i));
    }
}

}  // namespace

TStrList CatalogueRightsList(const TStrList &rights)
{
    TStrList list;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        list.Add(entry.name + QLatin1Char('=') + rights.Values(entry.name));
    }
    AddOutsideCatalogue(rights, list);
    return list;
}

TStrList MergeRights(const TStrList &collected, const TStrList &stored)
{
    TStrList merged;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        merged.Add(entry.name + QLatin1Char('=') + collected.Values(entry.name));
    }
    AddOutsideCatalogue(collected, merged);
    AddOutsideCatalogue(stored, merged);
    return merged;
}
