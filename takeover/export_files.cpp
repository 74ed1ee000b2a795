/*
 * Reads comma-separated export files of a fixed set of kinds into memory and makes their rows
 * searchable by column. A table of layouts gives each kind its columns in field order, its key
 * columns and its sort columns. LoadExportLines yields the data lines of a file, SplitCommaText
 * the items of one line, and a TReadSet built on a layout converts such items to rows of text. The
 * sorted order and the lookup by column are built on first use and dropped whenever the rows
 * change.
 */
#include "takeover/export_files.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

// The text is kept twice: as UTF-8 in the base class, so that code catching std::exception gets it
// from what(), and as the original QString in m_message.
ETakeOverError::ETakeOverError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// Hands out one shared table. The order of the columns in an entry is part of the file format,
// because TReadSet::Converted pairs item i of a line with column i: for aflc.txt the items "Depot"
// and "12" become aflc_oms and aflc_nr. Inserting, removing or moving a column therefore shifts
// the fields after it.
const std::vector<TExportFileLayout> &ExportFileLayouts()
{
    // Built once, at the first call, and not changed afterwards, so references to an entry stay
    // valid; TReadSet needs that because it holds a pointer to its layout. Key and order columns
    // have to repeat a name from the entry's own column list letter for letter. A misspelled one
    // goes unnoticed here and throws later: a key column when a TReadSet is constructed, an order
    // column when the set is first sorted.
    static const std::vector<TExportFileLayout> layouts = {
        { QStringLiteral("naw.txt"), QStringLiteral("Bezig met importeren NAW-gegevens [NAW] ..."), false,
            { QStringLiteral("naw_nr") }, { QStringLiteral("naw_nr") },
            { { QStringLiteral("naw_btw_nummer"), 31 }, { QStringLiteral("naw_aflc_nr"), 0 },
                { QStringLiteral("naw_decorum_naam"), 31 }, { QStringLiteral("naw_email_adres"), 51 },
                { QStringLiteral("naw_veil_nr"), 3 }, { QStringLiteral("naw_ean"), 14 },
                { QStringLiteral("naw_opmerking"), 31 }, { QStringLiteral("naw_telefax_post"), 31 },
                { QStringLiteral("naw_telefoon_post"), 31 }, { QStringLiteral("naw_land_post"), 3 },
                { QStringLiteral("naw_plaats_post"), 31 }, { QStringLiteral("naw_postcode_post"), 31 },
                { QStringLiteral("naw_straat_post"), 31 }, { QStringLiteral("naw_telefax_tuin"), 31 },
                { QStringLiteral("naw_telefoon_tuin"), 31 }, { QStringLiteral("naw_land_tuin"), 3 },
                { QStringLiteral("naw_plaats_tuin"), 31 }, { QStringLiteral("naw_postcode_tuin"), 31 },
                { QStringLiteral("naw_straat_tuin"), 31 }, { QStringLiteral("naw_contact_persoon"), 31 },
                { QStringLiteral("naw_voorvoegsel"), 31 }, { QStringLiteral("naw_naam_upc"), 31 },
                { QStringLiteral("naw_naam"), 31 }, { QStringLiteral("naw_nr"), 0 } } },
        { QStringLiteral("vest.txt"), QStringLiteral("Bezig met importeren vestigings-gegevens [VEST] ..."), false,
            { QStringLiteral("vest_nr") }, { QStringLiteral("vest_nr") },
            { { QStringLiteral("vest_oppervlakte"), 0 }, { QStringLiteral("vest_edi_tuin_nr"), 0 },
                { QStringLiteral("vest_naw_nr"), 0 }, { QStringLiteral("vest_afk"), 3 },
                { QStringLiteral("vest_oms"), 31 }, { QStringLiteral("vest_nr"), 0 } } },
        { QStringLiteral("config.txt"), QStringLiteral("Bezig met importeren configuratie [CONFIG] ..."), false,
            { QStringLiteral("config_id") }, {},
            { { QStringLiteral("config_inh"), 31 }, { QStringLiteral("config_oms"), 31 },
                { QStringLiteral("config_id"), 9 } } },
        { QStringLiteral("kopr.txt"), QStringLiteral("importeren koper-gegevens [KOPR] ..."), true,
            { QStringLiteral("kopr_veil_nr"), QStringLiteral("kopr_nr") },
            { QStringLiteral("kopr_veil_nr"), QStringLiteral("kopr_nr") },
            { { QStringLiteral("kopr_vervallen"), 1 }, { QStringLiteral("kopr_fust_voorkeur_nr"), 0 },
                { QStringLiteral("kopr_eindvestiging"), 1 }, { QStringLiteral("kopr_in_zoeklijst_jn"), 1 },
                { QStringLiteral("kopr_kortingsperc"), 20 }, { QStringLiteral("kopr_afzk_voorkeur_nr"), 1 },
                { QStringLiteral("kopr_trpm_voorkeur_nr"), 1 }, { QStringLiteral("kopr_naw_nr"), 0 },
                { QStringLiteral("kopr_oms_upc"), 31 }, { QStringLiteral("kopr_oms"), 31 },
                { QStringLiteral("kopr_trefnaam"), 11 }, { QStringLiteral("kopr_nr"), 0 },
                { QStringLiteral("kopr_veil_nr"), 3 } } },
        { QStringLiteral("aflc.txt"), QStringLiteral("Bezig met importeren afleverlocatie-gegevens [AFLC] ..."), false,
            { QStringLiteral("aflc_nr") }, { QStringLiteral("aflc_nr") },
            { { QStringLiteral("aflc_oms"), 31 }, { QStringLiteral("aflc_nr"), 0 } } },
        { QStringLiteral("verv.txt"), QStringLiteral("Bezig met importeren vervoerder-gegevens [VERV] ..."), false,
            { QStringLiteral("verv_nr") }, { QStringLiteral("verv_nr") },
            { { QStringLiteral("verv_dummy"), 0 }, { QStringLiteral("verv_volgorde"), 3 },
                { QStringLiteral("verv_naw_nr"), 0 }, { QStringLiteral("verv_oms"), 31 },
                { QStringLiteral("verv_nr"), 3 } } },
        { QStringLiteral("veve.txt"),
            QStringLiteral("Bezig met importeren veiling-aanvoerder-vestiging-gegevens [VEVE] ..."), false,
            { QStringLiteral("veve_vest_nr"), QStringLiteral("veve_kwek_nr"), QStringLiteral("veve_veil_nr") }, {},
            { { QStringLiteral("veve_platen_deen_verplicht"), 3 }, { QStringLiteral("veve_ordernr_invullen"), 3 },
                { QStringLiteral("veve_karvolgnummer_type"), 3 }, { QStringLiteral("veve_florecom_orders_jn"), 3 },
                { QStringLiteral("veve_naw_tbv_brf_6"), 81 }, { QStringLiteral("veve_naw_tbv_brf_5"), 81 },
                { QStringLiteral("veve_max_ouderdom_avbr"), 0 }, { QStringLiteral("veve_prijs_verplicht"), 3 },
                { QStringLiteral("veve_vermelden_prijs"), 3 }, { QStringLiteral("veve_ftxt_in_use"), 3 },
                { QStringLiteral("veve_vermelden_cont_brf_nr"), 3 }, { QStringLiteral("veve_bb_positie"), 3 },
                { QStringLiteral("veve_ord_kode"), 11 }, { QStringLiteral("veve_clear_after_print_jn"), 3 },
                { QStringLiteral("veve_bestelbon_jn"), 3 }, { QStringLiteral("veve_max_ouderdom_order"), 0 },
                { QStringLiteral("veve_dummy"), 3 }, { QStringLiteral("veve_wsch_stuks"), 0 },
                { QStringLiteral("veve_wsch_aant_wgns"), 0 }, { QStringLiteral("veve_wsch_prijs"), 20 },
                { QStringLiteral("veve_vtnt_oms"), 51 }, { QStringLiteral("veve_vermelden_vtnt"), 3 },
                { QStringLiteral("veve_vermelden_tijd"), 3 }, { QStringLiteral("veve_vermelden_verv"), 3 },
                { QStringLiteral("veve_vlgs_nr"), 3 }, { QStringLiteral("veve_afr_nr"), 0 },
                { QStringLiteral("veve_afrt_nr"), 3 }, { QStringLiteral("veve_volgorde"), 0 },
                { QStringLiteral("veve_zlfk_oms"), 21 }, { QStringLiteral("veve_prdt_nr"), 3 },
                { QStringLiteral("veve_dag_verschil_alg_nr"), 3 }, { QStringLiteral("veve_vermelden_trpm"), 3 },
                { QStringLiteral("veve_naw_tbv_brf_4"), 81 }, { QStringLiteral("veve_naw_tbv_brf_3"), 81 },
                { QStringLiteral("veve_naw_tbv_brf_2"), 81 }, { QStringLiteral("veve_naw_tbv_brf_1"), 81 },
                { QStringLiteral("veve_vest_nr"), 0 }, { QStringLiteral("veve_kwek_nr"), 0 },
                { QStringLiteral("veve_veil_nr"), 3 } } },
        { QStringLiteral("veil.txt"), QStringLiteral("Bezig met importeren veiling-gegevens [VEIL] ..."), false,
            { QStringLiteral("veil_nr") }, {},
            { { QStringLiteral("veil_beeldveilen_jn"), 3 }, { QStringLiteral("veil_beeldbank_password"), 31 },
                { QStringLiteral("veil_beeldbank_user"), 31 }, { QStringLiteral("veil_beeldbank"), 101 },
                { QStringLiteral("veil_gekocht_jn"), 3 }, { QStringLiteral("veil_aflc_oms"), 4 },
                { QStringLiteral("veil_eab_in_edi_dgaf"), 3 }, { QStringLiteral("veil_selectiewijze_nr"), 3 },
                { QStringLiteral("veil_edak_nr"), 3 }, { QStringLiteral("veil_eda_klok_in_afzetkan_jn"), 3 },
                { QStringLiteral("veil_edi_nr"), 3 }, { QStringLiteral("veil_eda_kode"), 3 },
                { QStringLiteral("veil_volgorde"), 3 }, { QStringLiteral("veil_in_zoeklijst_jn"), 3 },
                { QStringLiteral("veil_naw_nr"), 0 }, { QStringLiteral("veil_dummy1"), 3 },
                { QStringLiteral("veil_oms"), 31 }, { QStringLiteral("veil_nr"), 3 } } },
        { QStringLiteral("prod.txt"), QStringLiteral("Bezig met importeren product-gegevens [PROD] ..."), false,
            { QStringLiteral("prod_nr") }, {},
            { { QStringLiteral("prod_in_zoeklijst_jn"), 3 }, { QStringLiteral("prod_prdt_nr"), 3 },
                { QStringLiteral("prod_trefnaam"), 11 }, { QStringLiteral("prod_oms_upc"), 31 },
                { QStringLiteral("prod_oms"), 31 }, { QStringLiteral("prod_nr"), 0 } } },
        { QStringLiteral("psor.txt"), QStringLiteral("Bezig met importeren product-sortering-gegevens [PSOR] ..."),
            false,
            { QStringLiteral("psor_skde_i"), QStringLiteral("psor_skde_c"), QStringLiteral("psor_opm_nr"),
                QStringLiteral("psor_prod_nr") },
            { QStringLiteral("psor_prod_nr") },
            { { QStringLiteral("psor_regelgeving"), 3 }, { QStringLiteral("psor_volgnr"), 3 },
                { QStringLiteral("psor_skde_i"), 0 }, { QStringLiteral("psor_skde_c"), 3 },
                { QStringLiteral("psor_opm_nr"), 0 }, { QStringLiteral("psor_prod_nr"), 0 } } },
        { QStringLiteral("srgl.txt"), QStringLiteral("Bezig met importeren standaardregel-gegevens [SRGL] ..."), false,
            { QStringLiteral("srgl_sys_nr") },
            { QStringLiteral("srgl_veil_nr"), QStringLiteral("srgl_vest_nr"), QStringLiteral("srgl_nr") },
            { { QStringLiteral("srgl_beeldtype"), 3 }, { QStringLiteral("srgl_beeldsoort"), 3 },
                { QStringLiteral("srgl_beeld_bestand"), 226 }, { QStringLiteral("srgl_beeld_ref_nr"), 14 },
                { QStringLiteral("srgl_beeld_ean_nr"), 14 }, { QStringLiteral("srgl_beeldnr"), 0 },
                { QStringLiteral("srgl_btw_prod"), 3 }, { QStringLiteral("srgl_sys_nr"), 0 },
                { QStringLiteral("srgl_opm_nr"), 0 }, { QStringLiteral("srgl_tlt_kode"), 8 },
                { QStringLiteral("srgl_prijs"), 20 }, { QStringLiteral("srgl_reg_nr"), 0 },
                { QStringLiteral("srgl_prod_nr"), 0 }, { QStringLiteral("srgl_in_zoeklijst_jn"), 3 },
                { QStringLiteral("srgl_oms_upc"), 31 }, { QStringLiteral("srgl_oms"), 31 },
                { QStringLiteral("srgl_nr"), 0 }, { QStringLiteral("srgl_vest_nr"), 0 },
                { QStringLiteral("srgl_veil_nr"), 3 } } },
        { QStringLiteral("srgb.txt"),
            QStringLiteral("Bezig met importeren standaardregel-beladings-gegevens [SRGB] ..."), false,
            { QStringLiteral("srgb_trpm_nr"), QStringLiteral("srgb_srgl_sys_nr") },
            { QStringLiteral("srgb_srgl_sys_nr") },
            { { QStringLiteral("srgb_min_pltn_p_wgn"), 3 }, { QStringLiteral("srgb_pltn_p_wgn"), 3 },
                { QStringLiteral("srgb_lagen_p_wgn"), 3 }, { QStringLiteral("srgb_eenh_p_laag"), 0 },
                { QStringLiteral("srgb_eenh_p_wgn"), 0 }, { QStringLiteral("srgb_stuks_p_eenh"), 0 },
                { QStringLiteral("srgb_fust_nr"), 0 }, { QStringLiteral("srgb_trpm_nr"), 3 },
                { QStringLiteral("srgb_srgl_sys_nr"), 0 } } },
        { QStringLiteral("srgs.txt"),
            QStringLiteral("Bezig met importeren standaardregel-sorterings-gegevens [SRGS] ..."), false,
            { QStringLiteral("srgs_skde_i"), QStringLiteral("srgs_skde_c"), QStringLiteral("srgs_srgl_sys_nr") },
            { QStringLiteral("srgs_srgl_sys_nr") },
            { { QStringLiteral("srgs_volgnr"), 3 }, { QStringLiteral("srgs_swde_nr"), 0 },
                { QStringLiteral("srgs_skde_i"), 0 }, { QStringLiteral("srgs_skde_c"), 3 },
                { QStringLiteral("srgs_srgl_sys_nr"), 0 } } },
        { QStringLiteral("srgk.txt"),
            QStringLiteral("Bezig met importeren standaardregel-keurwaarde-gegevens [SRGK] ..."), false,
            { QStringLiteral("srgk_kkde_i"), QStringLiteral("srgk_kkde_c"), QStringLiteral("srgk_srgl_sys_nr") },
            { QStringLiteral("srgk_srgl_sys_nr") },
            { { QStringLiteral("srgk_kwde_nr"), 0 }, { QStringLiteral("srgk_kkde_i"), 0 },
                { QStringLiteral("srgk_kkde_c"), 3 }, { QStringLiteral("srgk_srgl_sys_nr"), 0 } } },
        { QStringLiteral("printer.txt"), QStringLiteral("Bezig met importeren printer-instellingen [PRINTER] ..."),
            false, { QStringLiteral("printer_nr"), QStringLiteral("printer_wstation_nr") }, {},
            { { QStringLiteral("printer_breedte_offset"), 20 }, { QStringLiteral("printer_lengte_offset"), 20 },
                { QStringLiteral("printer_via_pdf"), 3 }, { QStringLiteral("printer_formfeed"), 3 },
                { QStringLiteral("printer_papierlengte"), 0 }, { QStringLiteral("printer_prntype_nr"), 0 },
                { QStringLiteral("printer_ppoort_nr"), 0 }, { QStringLiteral("printer_oms"), 51 },
                { QStringLiteral("printer_nr"), 0 }, { QStringLiteral("printer_wstation_nr"), 0 } } },
        { QStringLiteral("comm.txt"), QStringLiteral("Bezig met importeren communicatie-instellingen [COMM] ..."),
            false, { QStringLiteral("comm_id") }, {},
            { { QStringLiteral("comm_voorkeur_ordrsp_jn"), 3 }, { QStringLiteral("comm_voorkeur_gbrf_jn"), 3 },
                { QStringLiteral("comm_voorkeur_ftp_jn"), 3 }, { QStringLiteral("comm_actief_jn"), 3 },
                { QStringLiteral("comm_pop_wachtwoord"), 31 }, { QStringLiteral("comm_pop_user"), 31 },
                { QStringLiteral("comm_pop_server"), 31 }, { QStringLiteral("comm_email_adres"), 51 },
                { QStringLiteral("comm_smtp_server"), 31 }, { QStringLiteral("comm_wachtwoord"), 31 },
                { QStringLiteral("comm_externe_toegang"), 31 }, { QStringLiteral("comm_oms"), 31 },
                { QStringLiteral("comm_id"), 9 } } },
        { QStringLiteral("tlt.txt"), QStringLiteral("Bezig met importeren teelt-gegevens [TLT] ..."), false,
            { QStringLiteral("tlt_kode") }, {},
            { { QStringLiteral("tlt_kode_volgorde"), 8 }, { QStringLiteral("tlt_kode_filter"), 8 },
                { QStringLiteral("tlt_vest_nr"), 0 }, { QStringLiteral("tlt_sort_4"), 0 },
                { QStringLiteral("tlt_sort_3"), 0 }, { QStringLiteral("tlt_sort_2"), 0 },
                { QStringLiteral("tlt_sort_1"), 0 }, { QStringLiteral("tlt_srgl_nr"), 0 },
                { QStringLiteral("tlt_reg_nr"), 0 }, { QStringLiteral("tlt_prod_nr"), 0 },
                { QStringLiteral("tlt_overschrijven"), 3 }, { QStringLiteral("tlt_in_zoeklijst_analyse"), 3 },
                { QStringLiteral("tlt_in_zoeklijst_avbr"), 3 }, { QStringLiteral("tlt_eind"), 0 },
                { QStringLiteral("tlt_begin"), 0 }, { QStringLiteral("tlt_oms"), 31 },
                { QStringLiteral("tlt_kode"), 8 } } },
        { QStringLiteral("tltfase.txt"), QStringLiteral("Bezig met importeren teeltfase [TLTFASE] ..."), false,
            { QStringLiteral("tltfase_begin"), QStringLiteral("tltfase_tlt_kode") }, {},
            { { QStringLiteral("tltfase_oppervlakte"), 0 }, { QStringLiteral("tltfase_begin"), 20 },
                { QStringLiteral("tltfase_tlt_kode"), 8 } } },
        { QStringLiteral("vgrp.txt"), QStringLiteral("Bezig met importeren veilgroepen [VGRP] ..."), false,
            { QStringLiteral("vgrp_afzk_nr"), QStringLiteral("vgrp_kode"), QStringLiteral("vgrp_veil_nr") }, {},
            { { QStringLiteral("vgrp_afzk_nr"), 3 }, { QStringLiteral("vgrp_oms"), 26 },
                { QStringLiteral("vgrp_kode"), 5 }, { QStringLiteral("vgrp_veil_nr"), 3 } } },
        { QStringLiteral("vgrpprod.txt"), QStringLiteral("Bezig met importeren veilgroep-producten [VGRPPROD] ..."),
            false,
            { QStringLiteral("vgrpprod_afzk_nr"), QStringLiteral("vgrpprod_fust_nr"),
                QStringLiteral("vgrpprod_sort_2_max"), QStringLiteral("vgrpprod_sort_2_min"),
                QStringLiteral("vgrpprod_sort_1_max"), QStringLiteral("vgrpprod_sort_1_min"),
                QStringLiteral("vgrpprod_gpp"), QStringLiteral("vgrpprod_gp"), QStringLiteral("vgrpprod_ngp"),
                QStringLiteral("vgrpprod_b1"), QStringLiteral("vgrpprod_a2"), QStringLiteral("vgrpprod_a1"),
                QStringLiteral("vgrpprod_prod_nr"), QStringLiteral("vgrpprod_vgrp_kode"),
                QStringLiteral("vgrpprod_veil_nr") },
            {},
            { { QStringLiteral("vgrpprod_afzk_nr"), 3 }, { QStringLiteral("vgrpprod_fust_nr"), 0 },
                { QStringLiteral("vgrpprod_sort_2_max"), 0 }, { QStringLiteral("vgrpprod_sort_2_min"), 0 },
                { QStringLiteral("vgrpprod_sort_1_max"), 0 }, { QStringLiteral("vgrpprod_sort_1_min"), 0 },
                { QStringLiteral("vgrpprod_gpp"), 3 }, { QStringLiteral("vgrpprod_gp"), 3 },
                { QStringLiteral("vgrpprod_ngp"), 3 }, { QStringLiteral("vgrpprod_b1"), 3 },
                { QStringLiteral("vgrpprod_a2"), 3 }, { QStringLiteral("vgrpprod_a1"), 3 },
                { QStringLiteral("vgrpprod_prod_nr"), 0 }, { QStringLiteral("vgrpprod_vgrp_kode"), 5 },
                { QStringLiteral("vgrpprod_veil_nr"), 3 } } },
        { QStringLiteral("fust.txt"), QStringLiteral("Bezig met importeren fust-gegevens [FUST] ..."), false,
            { QStringLiteral("fust_nr") }, {},
            { { QStringLiteral("fust_vervallen"), 3 }, { QStringLiteral("fust_vbn_jn"), 3 },
                { QStringLiteral("fust_fsrt_kode"), 5 }, { QStringLiteral("fust_hoogte"), 0 },
                { QStringLiteral("fust_breedte"), 0 }, { QStringLiteral("fust_lengte"), 0 },
                { QStringLiteral("fust_stuks_p_eenh"), 0 }, { QStringLiteral("fust_prijs"), 20 },
                { QStringLiteral("fust_in_zoeklijst_jn"), 3 }, { QStringLiteral("fust_oms_upc"), 31 },
                { QStringLiteral("fust_oms"), 31 }, { QStringLiteral("fust_nr"), 0 } } },
        { QStringLiteral("brfreeks.txt"), QStringLiteral("Bezig met importeren briefreeks-gegevens [BRFREEKS] ..."),
            false,
            { QStringLiteral("brfreeks_eerste_brf"), QStringLiteral("brfreeks_geldig_tm"),
                QStringLiteral("brfreeks_beschikbaar") },
            {},
            { { QStringLiteral("brfreeks_laatste_brf"), 9 }, { QStringLiteral("brfreeks_vrij_aantal"), 0 },
                { QStringLiteral("brfreeks_huidig_brf"), 9 }, { QStringLiteral("brfreeks_max_aantal"), 0 },
                { QStringLiteral("brfreeks_ophoog_alg_nr"), 3 }, { QStringLiteral("brfreeks_eerste_brf"), 9 },
                { QStringLiteral("brfreeks_geldig_tm"), 0 }, { QStringLiteral("brfreeks_beschikbaar"), 3 } } },
        { QStringLiteral("stpl.txt"), QStringLiteral("Bezig met importeren stapel-gegevens [STPL] ..."), false,
            { QStringLiteral("stpl_nr") }, { QStringLiteral("stpl_nr") },
            { { QStringLiteral("stpl_kopie_koper_volg_jn"), 3 }, { QStringLiteral("stpl_kopie_kweker_volg_jn"), 3 },
                { QStringLiteral("stpl_achtergrond_bestand"), 31 }, { QStringLiteral("stpl_achtergrond_jn"), 3 },
                { QStringLiteral("stpl_kopie_veil_adm_jn"), 3 }, { QStringLiteral("stpl_fh_brieven_reeks"), 3 },
                { QStringLiteral("stpl_printer_dialoog_jn"), 3 }, { QStringLiteral("stpl_kopie_koper_jn"), 3 },
                { QStringLiteral("stpl_kopie_kweker_jn"), 3 }, { QStringLiteral("stpl_voorgedrukt_pl_sny_jn"), 3 },
                { QStringLiteral("stpl_brf_nr_stpl_nr"), 3 }, { QStringLiteral("stpl_voorgedrukt_brf_nr_jn"), 3 },
                { QStringLiteral("stpl_eerste_brf_nr"), 9 }, { QStringLiteral("stpl_voorgedrukt_naw_jn"), 3 },
                { QStringLiteral("stpl_voorgedrukt_bb_jn"), 3 }, { QStringLiteral("stpl_voorgedrukt_kweker_nr_jn"), 3 },
                { QStringLiteral("stpl_ophoog_alg_nr"), 3 }, { QStringLiteral("stpl_laatste_brf_nr"), 9 },
                { QStringLiteral("stpl_huidig_brf_nr"), 9 }, { QStringLiteral("stpl_brlo_nr"), 3 },
                { QStringLiteral("stpl_prnt_nr"), 0 }, { QStringLiteral("stpl_wstn_nr"), 0 },
                { QStringLiteral("stpl_brft_nr"), 3 }, { QStringLiteral("stpl_oms_upc"), 31 },
                { QStringLiteral("stpl_oms"), 31 }, { QStringLiteral("stpl_nr"), 3 } } },
        { QStringLiteral("stvk.txt"), QStringLiteral("Bezig met importeren stapel-voorkeur-gegevens [STVK] ..."), false,
            { QStringLiteral("stvk_stpl_nr"), QStringLiteral("stvk_afzk_nr"), QStringLiteral("stvk_vest_nr"),
                QStringLiteral("stvk_kwek_nr"), QStringLiteral("stvk_veil_nr") },
            {},
            { { QStringLiteral("stvk_tijd_lev"), 0 }, { QStringLiteral("stvk_standaard_dag"), 3 },
                { QStringLiteral("stvk_volgbrieven"), 3 }, { QStringLiteral("stvk_stpl_nr"), 3 },
                { QStringLiteral("stvk_afzk_nr"), 3 }, { QStringLiteral("stvk_vest_nr"), 0 },
                { QStringLiteral("stvk_kwek_nr"), 0 }, { QStringLiteral("stvk_veil_nr"), 3 } } },
        { QStringLiteral("brlo.txt"), QStringLiteral("Bezig met importeren brieflayout-gegevens [BRLO] ..."), false,
            { QStringLiteral("brlo_nr") }, { QStringLiteral("brlo_nr") },
            { { QStringLiteral("brlo_herh_deel_offset"), 20 }, { QStringLiteral("brlo_breedte_offset"), 20 },
                { QStringLiteral("brlo_lengte_offset"), 20 }, { QStringLiteral("brlo_oms_upc"), 31 },
                { QStringLiteral("brlo_dummy1"), 3 }, { QStringLiteral("brlo_lengte_herh_deel"), 0 },
                { QStringLiteral("brlo_aant_herh_delen"), 3 }, { QStringLiteral("brlo_breedte"), 20 },
                { QStringLiteral("brlo_lengte"), 0 }, { QStringLiteral("brlo_oms"), 31 },
                { QStringLiteral("brlo_nr"), 3 } } },
        { QStringLiteral("tpty.txt"), QStringLiteral("importeren transactiepartij-gegevens [TPTY] ..."), true, {},
            { QStringLiteral("tpty_nr") },
            { { QStringLiteral("tpty_bi_percentage"), 3, false }, { QStringLiteral("tpty_bi_klasse"), 3, false },
                { QStringLiteral("tpty_decorum_status"), 3, false }, { QStringLiteral("tpty_decorum_jn"), 3, true },
                { QStringLiteral("tpty_aantal_veiling"), 0, false }, { QStringLiteral("tpty_eab_verwerkt"), 3, false },
                { QStringLiteral("tpty_prijs_korting"), 20, false }, { QStringLiteral("tpty_srgl_nr"), 0, false },
                { QStringLiteral("tpty_voetnoot_jn"), 3, false }, { QStringLiteral("tpty_eenh_p_wgn"), 0, true },
                { QStringLiteral("tpty_gebruiker_kode"), 9, false }, { QStringLiteral("tpty_tijd_printen"), 20, false },
                { QStringLiteral("tpty_dtm_printen"), 20, false }, { QStringLiteral("tpty_ophoog_alg_nr"), 3, false },
                { QStringLiteral("tpty_stpl_nr"), 3, false }, { QStringLiteral("tpty_verv_nr"), 3, true },
                { QStringLiteral("tpty_heffing_en_toeslag"), 20, false },
                { QStringLiteral("tpty_kopr_klant"), 31, false }, { QStringLiteral("tpty_brft_nr"), 3, true },
                { QStringLiteral("tpty_stuks_p_eenh"), 0, true }, { QStringLiteral("tpty_ord_kode"), 21, false },
                { QStringLiteral("tpty_tijd_veilen"), 20, true }, { QStringLiteral("tpty_btw_kode"), 3, false },
                { QStringLiteral("tpty_korr_volg_nr"), 3, false }, { QStringLiteral("tpty_sys_nr"), 0, true },
                { QStringLiteral("tpty_trpm_nr"), 3, true }, { QStringLiteral("tpty_aant_pltn"), 0, true },
                { QStringLiteral("tpty_aant_wgns"), 0, true }, { QStringLiteral("tpty_fust_nr"), 0, true },
                { QStringLiteral("tpty_termijn"), 0, false }, { QStringLiteral("tpty_kortingsperc"), 20, true },
                { QStringLiteral("tpty_btw_fust"), 20, false }, { QStringLiteral("tpty_btw_artikel"), 20, true },
                { QStringLiteral("tpty_transactie_toeslag"), 20, false },
                { QStringLiteral("tpty_veiling_provisie"), 20, false },
                { QStringLiteral("tpty_karheffing_kode"), 3, false },
                { QStringLiteral("tpty_verrekenen_adm_kosten_jn"), 1, false },
                { QStringLiteral("tpty_partijheffing_indicatie"), 1, false },
                { QStringLiteral("tpty_partijheffing_bedrag"), 20, false },
                { QStringLiteral("tpty_controle_status"), 3, false }, { QStringLiteral("tpty_midden_prijs"), 20, true },
                { QStringLiteral("tpty_reg_nr"), 0, true }, { QStringLiteral("tpty_kwaliteit"), 3, true },
                { QStringLiteral("tpty_opm_nr"), 0, false }, { QStringLiteral("tpty_prod_nr"), 0, true },
                { QStringLiteral("tpty_keurmeester_kode"), 4, true },
                { QStringLiteral("tpty_dagafschrift_volgnr"), 0, true }, { QStringLiteral("tpty_klok_nr"), 3, true },
                { QStringLiteral("tpty_afzk_nr"), 3, true }, { QStringLiteral("tpty_wgn_nr"), 0, false },
                { QStringLiteral("tpty_regel_nr"), 3, true }, { QStringLiteral("tpty_brf_nr"), 9, true },
                { QStringLiteral("tpty_dtm_veilen"), 20, true }, { QStringLiteral("tpty_vest_nr"), 0, true },
                { QStringLiteral("tpty_nr"), 9, true }, { QStringLiteral("tpty_dtm_dagafschrift"), 20, true },
                { QStringLiteral("tpty_kwek_nr"), 0, true }, { QStringLiteral("tpty_veil_nr"), 3, true } } },
        { QStringLiteral("trns.txt"), QStringLiteral("importeren transactie-gegevens [TRNS] ..."), true, {},
            { QStringLiteral("trns_tpty_sys_nr") },
            { { QStringLiteral("trns_nr"), 0 }, { QStringLiteral("trns_bedrag"), 20 },
                { QStringLiteral("trns_kopr_nr"), 0 }, { QStringLiteral("trns_eenheden"), 0 },
                { QStringLiteral("trns_trko_nr"), 0 }, { QStringLiteral("trns_korr_kode"), 3 },
                { QStringLiteral("trns_volg_nr"), 0 }, { QStringLiteral("trns_tpty_sys_nr"), 0 } } },
        { QStringLiteral("tpts.txt"),
            QStringLiteral("Bezig met importeren transactiepartij-sortering-gegevens [TPTS] ..."), false,
            { QStringLiteral("tpts_skde_i"), QStringLiteral("tpts_skde_c"), QStringLiteral("tpts_tpty_sys_nr") },
            { QStringLiteral("tpts_tpty_sys_nr") },
            { { QStringLiteral("tpts_swde_nr"), 0 }, { QStringLiteral("tpts_skde_i"), 0 },
                { QStringLiteral("tpts_skde_c"), 3 }, { QStringLiteral("tpts_tpty_sys_nr"), 0 } } },
        { QStringLiteral("tptk.txt"),
            QStringLiteral("Bezig met importeren transactiepartij-keurwaarde-gegevens [TPTK] ..."), false,
            { QStringLiteral("tptk_kkde_i"), QStringLiteral("tptk_kkde_c"), QStringLiteral("tptk_tpty_sys_nr") },
            { QStringLiteral("tptk_tpty_sys_nr") },
            { { QStringLiteral("tptk_kwde_nr"), 0 }, { QStringLiteral("tptk_kkde_i"), 0 },
                { QStringLiteral("tptk_kkde_c"), 3 }, { QStringLiteral("tptk_tpty_sys_nr"), 0 } } },
        { QStringLiteral("tptt.txt"),
            QStringLiteral("Bezig met importeren transactie-partij-teelt-gegevens [TPTT] ..."), false,
            { QStringLiteral("tptt_tlt_kode"), QStringLiteral("tptt_tpty_sys_nr") },
            { QStringLiteral("tptt_tpty_sys_nr") },
            { { QStringLiteral("tptt_bedrag"), 20 }, { QStringLiteral("tptt_stuks"), 0 },
                { QStringLiteral("tptt_tlt_kode"), 8 }, { QStringLiteral("tptt_tpty_sys_nr"), 0 } } },
        { QStringLiteral("11005.PSM"), QStringLiteral("importeren dagafschriften teeltassist ..."), true, {}, {},
            { { QStringLiteral("record"), 0 }, { QStringLiteral("jjjjww"), 0 }, { QStringLiteral("dag"), 0 },
                { QStringLiteral("teelt"), 0 }, { QStringLiteral("prod_nr"), 0 }, { QStringLiteral("sort_1"), 0 },
                { QStringLiteral("sort_2"), 0 }, { QStringLiteral("sort_3"), 0 }, { QStringLiteral("afzb_nr"), 0 },
                { QStringLiteral("klant_1"), 0 }, { QStringLiteral("klant_2"), 0 }, { QStringLiteral("klant_3"), 0 },
                { QStringLiteral("eenheden"), 0 }, { QStringLiteral("prijs"), 20 }, { QStringLiteral("brief_nr"), 8 },
                { QStringLiteral("regel_nr"), 3 }, { QStringLiteral("fust_nr"), 0 },
                { QStringLiteral("artikel_nr"), 0 }, { QStringLiteral("stuks_p_eenh"), 20 },
                { QStringLiteral("status"), 0 }, { QStringLiteral("sort_4"), 0 } } },
        { QStringLiteral("afzb.txt"), QStringLiteral("Bezig met importeren afzetkanaal koppeling met BDR [AFZB] ..."),
            false,
            { QStringLiteral("afzb_afzk_nr"), QStringLiteral("afzb_vest_nr"), QStringLiteral("afzb_kwek_nr"),
                QStringLiteral("afzb_veil_nr") },
            { QStringLiteral("afzb_nr") },
            { { QStringLiteral("afzb_nr"), 3 }, { QStringLiteral("afzb_afzk_nr"), 3 },
                { QStringLiteral("afzb_vest_nr"), 0 }, { QStringLiteral("afzb_kwek_nr"), 0 },
                { QStringLiteral("afzb_veil_nr"), 3 } } },
    };
    return layouts;
}

// Looks up a layout by the bare file name; a name with a folder in front matches no entry. An
// unknown name throws, so a caller can use the result without a test.
const TExportFileLayout &ExportFileLayout(const QString &fileName)
{
    for (const TExportFileLayout &layout : ExportFileLayouts()) {
        // Case is ignored, so NAW.TXT and naw.txt give the same entry. Column names are treated
        // differently: TReadSet::Column compares them exactly.
        if (layout.fileName.compare(fileName, Qt::CaseInsensitive) == 0) {
            return layout;
        }
    }
    throw ETakeOverError(QStringLiteral("Onbekend importbestand %1.").arg(fileName));
}

QStringList SplitCommaText(const QString &line)
{
    QStringList items;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        // The spaces are skipped only to see whether a quote follows. An unquoted item is taken
        // from i again, so a, b gives b with its leading space, while a, "b" gives b without it.
        qsizetype start = i;
        while (start < n && line.at(start) == QLatin1Char(' ')) {
            ++start;
        }
        if (start < n && line.at(start) == QLatin1Char('"')) {
            QString item;
            qsizetype j = start + 1;
            while (j < n) {
                if (line.at(j) == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote in the item, and the walk goes on
                    // after both. A lone one closes the item and leaves j on the character behind
                    // it. The test j + 1 < n keeps a quote at the very end from reading past the
                    // line.
                    if (j + 1 < n && line.at(j + 1) == QLatin1Char('"')) {
                        item.append(QLatin1Char('"'));
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                item.append(line.at(j));
                ++j;
            }
            // Also reached when the closing quote is missing. The item then holds everything up to
            // the end of the line, and since j equals n no further comma is found.
            items.append(item);
            // The search starts behind the closing quote, so commas inside the item are not seen.
            // Characters between that quote and the comma are dropped: "a"x,b gives a and b.
            const qsizetype comma = line.indexOf(QLatin1Char(','), j);
            if (comma < 0) {
                return items;
            }
            i = comma + 1;
        } else {
            // Quotes further on in an unquoted item have no meaning: ab"c,d" is split at its comma
            // into ab"c and d".
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            if (comma < 0) {
                items.append(line.mid(i));
                return items;
            }
            items.append(line.mid(i, comma - i));
            i = comma + 1;
        }
    }
}

// Returns the lines without their line ends and without the first line, which is dropped whatever
// it holds. The lines h, 1 and 2, each ended by CR LF, split into h, 1, 2 and an empty rest; the
// carriage returns go first, then the rest, then h, which leaves 1 and 2. An empty file gives an
// empty list, and a file that cannot be opened throws.
QStringList LoadExportLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ETakeOverError(QStringLiteral("Importbestand %1 kon niet gelezen worden.").arg(path));
    }
    QStringDecoder decoder("windows-1252");
    const QString text = decoder.decode(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // The file is opened without text mode, so a line ended by CR LF still has its carriage
        // return here. Left in place it could end up in the last item of the line.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    // A file that ends in a line feed leaves one empty entry after the split. Just that one goes;
    // blank lines before it stay in the list. The loop above has to run first, so that a last
    // entry with only a carriage return also counts as empty.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // For an empty file the step above has already emptied the list, and removeFirst needs at
    // least one entry.
    if (!lines.isEmpty()) {
        lines.removeFirst();
    }
    return lines;
}

// The strict reading of a decimal: a blank field counts as 0, but other text that is no number
// throws, with the untrimmed field in the message. "12.50" gives 12.5 and "x" throws.
// TReadSet::Decimal reads through this function.
double DecimalFromField(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 0.0;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok) {
        throw ETakeOverError(QStringLiteral("'%1' is geen geldig decimaal getal.").arg(text));
    }
    return value;
}

// The lenient counterpart of DecimalFromField: blank and unreadable text both give 0, so the
// result does not tell a bad field from a real zero.
double DecimalOrZero(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

// Reads a whole number within the 32-bit range and gives 0 for anything else. " 42 " gives 42;
// blank text, "12.5" and "2147483648", one above the largest 32-bit value, give 0. Converted uses
// it for number columns, so a stored 0 can mean a real zero as well as a missing or unusable
// field.
qint64 WholeNumberItem(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        return 0;
    }
    return value;
}

// Ties the set to one layout, which has to outlive it because only its address is kept. m_layout
// is set in the initializer list since ColumnOrThrow already needs it in the body.
TReadSet::TReadSet(const TExportFileLayout &layout)
    : m_layout(&layout)
{
    for (const QString &key : layout.keyColumns) {
        // Key names become column indexes once, here, so KeyOf needs no search by name for each
        // row.
        m_keyColumns.push_back(ColumnOrThrow(key));
    }
}

// Empties the set for reuse with the same layout, so m_keyColumns stays. m_keyIndex has to go
// together with the rows: a leftover entry would make Store write to a row that no longer exists.
// m_ordered keeps its old contents, but the reset flag makes Ordered rebuild it before use.
void TReadSet::Clear()
{
    m_rows.clear();
    m_keyIndex.clear();
    m_orderedValid = false;
    m_columnIndexes.clear();
}

// Finds a column by its exact name, case included. The result is its position in the layout, which
// is also its position in a stored row, or -1 for an unknown name.
int TReadSet::Column(const QString &name) const
{
    const auto &columns = m_layout->columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name) {
            return int(i);
        }
    }
    return -1;
}

// Turns the -1 of Column into an exception that names the column and the file, before it can be
// used as an index into a row.
int TReadSet::ColumnOrThrow(const QString &name) const
{
    const int column = Column(name);
    if (column < 0) {
        throw ETakeOverError(QStringLiteral("Kolom %1 ontbreekt in %2.").arg(name, m_layout->fileName));
    }
    return column;
}

// Returns one stored field. The row is an index into the rows as they were stored, as Ordered,
// RowsWhere and FindFirst hand out, and not a rank in the sorted order: with rows sorted as 2, 0,
// 1 the first is read with row 2. The -1 of FindFirst is no row and has to be handled before the
// call. A column that is not taken reads as an empty string.
QString TReadSet::Text(int row, const QString &name) const
{
    return m_rows.at(std::size_t(row)).at(ColumnOrThrow(name));
}

// In a number column the stored text is already a normalised number. In other columns, text that
// is no whole number reads as 0.
qint64 TReadSet::Number(int row, const QString &name) const { return Text(row, name).toLongLong(); }

// Unlike Number this throws on text that is no decimal. An empty field, and so also one that was
// missing from the line, gives 0.
double TReadSet::Decimal(int row, const QString &name) const { return DecimalFromField(Text(row, name)); }

// Makes a row with exactly one entry per column of the layout, which KeyOf, Ordered and RowsWhere
// rely on when they index a row. Surplus items are ignored. A short line is filled up: a missing
// text becomes empty and a missing number "0".
QStringList TReadSet::Converted(const QStringList &items) const
{
    const auto &columns = m_layout->columns;
    QStringList row;
    row.reserve(qsizetype(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString item = qsizetype(i) < items.size() ? items.at(qsizetype(i)) : QString();
        const TExportColumn &column = columns[i];
        // A skipped column still gets an empty entry; leaving it out would move the columns after
        // it to a wrong index.
        if (!column.taken) {
            row.append(QString());
        } else if (column.IsNumber()) {
            // Writing the number back as text gives each value a single spelling: "007", " 7" and
            // "7" are all stored as "7". Keys and RowsWhere compare texts, so without this equal
            // numbers could fail to match.
            row.append(QString::number(WholeNumberItem(item)));
        } else {
            // Longer text is cut to the column width without notice: with width 3, "ABCDE" is
            // stored as "ABC". Spaces are kept and count towards the width.
            row.append(item.left(column.width));
        }
    }
    return row;
}

// Joins the key fields of a row into one string for m_keyIndex. The row has to come from
// Converted, so that its fields have their stored form; two texts that differ only beyond the
// column width give the same key.
QString TReadSet::KeyOf(const QStringList &row) const
{
    QString key;
    for (int column : m_keyColumns) {
        key += row.at(column);
        // The separator keeps neighbouring fields apart: without it the pairs "1", "23" and "12",
        // "3" would both give "123".
        key += QChar(0x1f);
    }
    return key;
}

// Adds a row, or replaces the earlier row with the same key, so of duplicate lines the last one
// wins. With a key on the first column, storing 1,a then 2,b then 1,c leaves 1,c at index 0 and
// 2,b at index 1. A layout without key columns skips the search and keeps duplicates.
void TReadSet::Store(const QStringList &items)
{
    QStringList row = Converted(items);
    if (!m_keyColumns.empty()) {
        const QString key = KeyOf(row);
        const auto found = m_keyIndex.constFind(key);
        if (found != m_keyIndex.constEnd()) {
            // The new row takes over the old index, so m_keyIndex stays right and the row keeps
            // its place among rows that sort equal.
            m_rows[std::size_t(found.value())] = std::move(row);
            // The new fields may sort elsewhere and match other values, so the order and the
            // column indexes are out of date even though the number of rows is unchanged.
            m_orderedValid = false;
            m_columnIndexes.clear();
            return;
        }
        // Noted before the row is added, while the size still equals the index the row is about to
        // get.
        m_keyIndex.insert(key, int(m_rows.size()));
    }
    m_rows.push_back(std::move(row));
    m_orderedValid = false;
    m_columnIndexes.clear();
}

// Adds a row without looking at the key. m_keyIndex does not learn of it, so a later Store with
// the same key adds a second row and does not replace this one.
void TReadSet::Append(const QStringList &items)
{
    m_rows.push_back(Converted(items));
    m_orderedValid = false;
    m_columnIndexes.clear();
}

// Gives the row indexes sorted by the order columns of the layout. The rows themselves do not
// move, so the indexes in m_keyIndex stay valid. Although const, the call may write m_ordered, so
// threads that share a set have to lock even for reading. The reference is to that cache: a change
// of the rows followed by another call rewrites it, also under a loop that is still walking it.
const std::vector<int> &TReadSet::Ordered() const
{
    if (m_orderedValid) {
        return m_ordered;
    }
    m_ordered.resize(m_rows.size());
    // Starting from the storing order gives the answer for a layout without order columns, where
    // the sort below is skipped.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_ordered[i] = int(i);
    }
    std::vector<std::pair<int, bool>> keys;
    // Each key notes its column index and whether it compares as a number. The first order column
    // weighs most; a later one decides only between rows equal so far.
    for (const QString &name : m_layout->orderColumns) {
        const int column = ColumnOrThrow(name);
        keys.emplace_back(column, m_layout->columns[std::size_t(column)].IsNumber());
    }
    if (!keys.empty()) {
        // The numbers of the order columns are read once per row, not at
        // every comparison of the sort (n log n of them on a large export).
        const std::size_t width = keys.size();
        // One flat array with the keys of a row side by side: with three keys, key 1 of row 2 sits
        // at 2 * 3 + 1 = 7. Entries of text keys stay 0 and are not read.
        std::vector<qint64> numbers(m_rows.size() * width, 0);
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            for (std::size_t k = 0; k < width; ++k) {
                if (keys[k].second) {
                    numbers[i * width + k] = m_rows[i].at(keys[k].first).toLongLong();
                }
            }
        }
        // The sort has to be stable: rows equal in all order columns keep the sequence in which
        // they were stored, and FindFirst depends on that for its choice among them. The arguments
        // a and b are row indexes, not positions in m_ordered.
        std::stable_sort(m_ordered.begin(), m_ordered.end(), [&](int a, int b) {
            const std::size_t ia = std::size_t(a) * width;
            const std::size_t ib = std::size_t(b) * width;
            for (std::size_t k = 0; k < width; ++k) {
                if (keys[k].second) {
                    const qint64 va = numbers[ia + k];
                    const qint64 vb = numbers[ib + k];
                    // Numbers compare by value, so 9 comes before 10. The text branch below
                    // compares character by character with case counting, so there "10" comes
                    // before "9".
                    if (va != vb) {
                        return va < vb;
                    }
                } else {
                    const int column = keys[k].first;
                    const int c = m_rows[std::size_t(a)].at(column).compare(m_rows[std::size_t(b)].at(column));
                    if (c != 0) {
                        return c < 0;
                    }
                }
            }
            return false;
        });
    }
    // Set last, so that an exception from ColumnOrThrow leaves the order marked as not built.
    m_orderedValid = true;
    return m_ordered;
}

// Gives the indexes of the rows whose column holds exactly this text. The first call for a column
// walks all rows and builds an index from value to rows; later calls need only a hash lookup until
// the rows change. The value has to have its stored form: case counts, and a text longer than the
// column width finds nothing. The reference lasts until the next Store, Append or Clear, so copy
// the list first if the set changes while it is in use.
const std::vector<int> &TReadSet::RowsWhere(const QString &column, const QString &value) const
{
    // A shared empty list, so that a value without rows can also be answered by reference.
    static const std::vector<int> none;
    const int c = ColumnOrThrow(column);
    auto index = m_columnIndexes.find(c);
    if (index == m_columnIndexes.end()) {
        QHash<QString, std::vector<int>> built;
        // Walking Ordered puts each list in sorted sequence without a sort of its own. With rows
        // sorted as 2, 0, 1 and the same value in rows 0 and 2, the list is 2, 0.
        for (int row : Ordered()) {
            built[m_rows[std::size_t(row)].at(c)].push_back(row);
        }
        index = m_columnIndexes.insert(c, std::move(built));
    }
    const auto found = index->constFind(value);
    return found == index->constEnd() ? none : found.value();
}

// Searches by the spelling that Converted stores in number columns. In a text column, "05" is not
// found with 5. In a number column, 0 also finds rows whose field was missing or unreadable, and a
// value outside the 32-bit range finds nothing.
const std::vector<int> &TReadSet::RowsWhere(const QString &column, qint64 value) const
{
    return RowsWhere(column, QString::number(value));
}

// Returns the first match in the sequence of Ordered, which is the storing sequence when the
// layout has no order columns, or -1 when no row matches.
int TReadSet::FindFirst(const QString &column, const QString &value) const
{
    const std::vector<int> &rows = RowsWhere(column, value);
    return rows.empty() ? -1 : rows.front();
}
