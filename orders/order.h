#pragma once

// The order table ORDER and the order-line table ORDREG: field numbers
// (1-based, as the table layer addresses them), widths the code relies on,
// and the index numbers the routines select.
//
// All fields are text. Order and relation numbers are whole numbers
// right-aligned with leading blanks in their width; every date is stored
// twice, "dd-mm-yy" to show and "yyyymmdd" to sort. An order header passes
// between the windows and routines as a TStrList whose item N holds ORDER
// field N (item 0 unused).

namespace order_fields {
inline constexpr int kCompany = 1; // OBDRNR, 3
inline constexpr int kOrderNumber = 2; // OID, 6, right-aligned
inline constexpr int kTemplateNumber = 3; // OSJABL
inline constexpr int kBuyer = 4; // ORLKPR
inline constexpr int kTransporter1 = 5; // ORLTR1
inline constexpr int kTransporter2 = 6; // ORLTR2
inline constexpr int kDistributionCentre = 7; // ORLDC
inline constexpr int kAdminNumber = 8; // OADMIN
inline constexpr int kEmployee = 9; // OMEDE
inline constexpr int kContact = 10; // OCONT
inline constexpr int kDeliveryLocation = 11; // OAFLOC
inline constexpr int kCurrency = 12; // OVAL
inline constexpr int kAuctionCentre = 13; // OVCNT, auction (6) + location (1)
inline constexpr int kSalesMethod = 14; // OVW
inline constexpr int kReference = 15; // OREF
inline constexpr int kMedium = 16; // OBRON
inline constexpr int kOrderDate = 17; // OODTM, dd-mm-yy
inline constexpr int kDeliveryDate = 18; // OVDTM, dd-mm-yy
inline constexpr int kAuctionDate = 19; // OLDTM, dd-mm-yy
inline constexpr int kOrderDateYmd = 20; // OIODTM
inline constexpr int kDeliveryDateYmd = 21; // OIVDTM
inline constexpr int kAuctionDateYmd = 22; // OILDTM
inline constexpr int kOrderTime = 23; // OOTD, h:mm
inline constexpr int kDeliveryTime = 24; // OVTD
inline constexpr int kAuctionTime = 25; // OLTD
inline constexpr int kPaymentStatus = 26; // OBST: "N"/blank, "B", "G"
inline constexpr int kInvoiceNumber = 27; // OFACTNR
inline constexpr int kInvoiceDate = 28; // OFDTM
inline constexpr int kInvoiceDateYmd = 29; // OFIDTM
inline constexpr int kInvoiceAmount = 30; // OFBEDR
inline constexpr int kPaymentDate = 31; // OFBETDTM
inline constexpr int kPaymentRemark = 32; // OFBETOPM
inline constexpr int kInvoiceDiscountPercentage = 33; // OFACKRT
inline constexpr int kInvoiceDiscountAmount = 34; // OFKORTB
inline constexpr int kCartType = 35; // OKAR
inline constexpr int kCarts = 36; // OAK
inline constexpr int kLayers = 37; // OAL
inline constexpr int kThirdCartFigure = 38; // OAOZ
inline constexpr int kRecordStatus = 39; // OSTS: " " never stored, "N" stored
inline constexpr int kSendStatus = 40; // OAVBS
inline constexpr int kCompanyBuyer = 41; // OBDKPR = OBDRNR + ORLKPR
inline constexpr int kBuyerSearchCode = 42; // OZCKPR
inline constexpr int kTranshipment = 43; // OOVERSLG
inline constexpr int kCartExchange = 44; // OKARRUIL
inline constexpr int kVatHigh = 45; // OBTWH
inline constexpr int kVatLow = 46; // OBTWL
inline constexpr int kVatZero = 47; // OBTWN
inline constexpr int kExported = 48; // OGEEXP
inline constexpr int kFurtherRelation = 49; // ORLNRVRB
inline constexpr int kLoadingRemark1 = 50; // ORLOPM1 .. ORLOPM5 = 50 .. 54
inline constexpr int kDeliveryInfo1 = 55; // ORAINF1 .. ORAINF5 = 55 .. 59
inline constexpr int kTransportInfo1 = 60; // ORTINF1 .. ORTINF5 = 60 .. 64
inline constexpr int kOrderValue1 = 65; // ORAKVTO1
inline constexpr int kOrderValue2 = 66; // ORAKVTO2
inline constexpr int kOrderValue3 = 67; // ORAATST
inline constexpr int kIsTemplate = 68; // ORISSBL "J"/"N"
inline constexpr int kTemplateName = 69; // ORSBLNM
inline constexpr int kTemplateCompany = 70; // ORSBLBDR = ORISSBL + OBDRNR
inline constexpr int kTrip = 71; // ORRIT
inline constexpr int kConsignor = 72; // ORLAVR
inline constexpr int kConsignorAdmin = 73; // OADMAV
inline constexpr int kAgpEan = 74; // OEADAPG
inline constexpr int kCompanyLocation = 75; // OTEELT
inline constexpr int kCompanySalesMethod = 76; // OBDRVW = OBDRNR + OVW
inline constexpr int kExternalOrderNumber = 77; // OLORDNR
inline constexpr int kPrincipal = 78; // OGLNOPDR
inline constexpr int kPayer = 79; // OGLNBETA
inline constexpr int kTransportOrder = 80; // OTROP
inline constexpr int kIsForecast = 81; // ORISPRG "J"/"N"
inline constexpr int kForecastCompany = 82; // ORPRGBDR = ORISPRG + OBDRNR
inline constexpr int kExitCheck = 83; // OUITGCT "001"/"002"/"003"
inline constexpr int kOneLetter = 84; // OEENBRF
inline constexpr int kFieldCount = 84;

inline constexpr int kCompanyWidth = 3;
inline constexpr int kOrderNumberWidth = 6;
inline constexpr int kOrderKeyWidth = kCompanyWidth + kOrderNumberWidth;
} // namespace order_fields

namespace order_indexes {
inline constexpr int kKey = 1; // OBDRNR, OID
inline constexpr int kByDeliveryDate = 2; // OBDRNR, OIVDTM, OVTD
inline constexpr int kByInvoiceNumber = 3; // OBDRNR, OFACTNR, OBST, OFBETDTM
inline constexpr int kByBuyer = 4; // OBDRNR, ORLKPR, OIVDTM, OVTD
inline constexpr int kDeliveryDateFirst = 6; // OIVDTM, OBDRNR, OID
inline constexpr int kRegistration = 8; // OBDRNR, OVW, OFACTNR, OBST, OID
inline constexpr int kByText = 9; // OBDRNR, UPPER(OREF), OID
inline constexpr int kByAuctionDate = 10; // OBDRNR, OILDTM, OID
inline constexpr int kTemplatesByName = 11; // ORSBLBDR, UPPER(ORSBLNM)
inline constexpr int kTemplatesByBuyer = 12; // ORSBLBDR, OZCKPR, OID
inline constexpr int kTemplatesByNumber = 14; // ORSBLBDR, OID
inline constexpr int kForecasts = 19; // ORPRGBDR, OIVDTM, OID
inline constexpr int kByOrderDate = 21; // OBDRNR, OIODTM, OID
} // namespace order_indexes

namespace order_line_fields {
inline constexpr int kOrderKey = 1; // ORBDOR = OBDRNR + OID
inline constexpr int kOrderNumber = 2; // ORID
inline constexpr int kLineNumber = 3; // ORVNR, fixed for the life of the line
inline constexpr int kPosition = 4; // ORREGNR, display sequence
inline constexpr int kDeliveryStamp = 5; // ORIVDTM, yyyymmdd + hhmm
inline constexpr int kProduct = 6; // ORPRD, 8, right-aligned (OrderLineProduct)
inline constexpr int kProductSearchCode = 7; // ORPRDZ
inline constexpr int kBuyerRemark = 8; // ORKPROPM
inline constexpr int kDescription = 9; // ORPROMS
inline constexpr int kPackaging = 10; // ORFUST
inline constexpr int kUnitsPerPackage = 11; // ORSTF
inline constexpr int kPackages = 12; // ORTFU
inline constexpr int kTotalUnits = 13; // ORTOTST
inline constexpr int kRegistrationCode = 14; // ORRC
inline constexpr int kUnitPrice = 15; // ORPPS, 3 decimals
inline constexpr int kAmount = 16; // ORBEDR, 2 decimals
inline constexpr int kVatCode = 17; // ORBTW
inline constexpr int kLevy = 18; // ORPVS
inline constexpr int kFirstCart = 19; // ORKAR
inline constexpr int kSortCount = 20; // ORSKM
inline constexpr int kPackagesPerLayer = 21; // ORAFL
inline constexpr int kLayersPerCart = 22; // ORALK
inline constexpr int kRemark1 = 23; // OROPMR
inline constexpr int kRemark2 = 24; // OROPML
inline constexpr int kRemark3 = 25; // OROPMK
inline constexpr int kKind = 26; // ORS: "P", "L", "D", "T", "F"
inline constexpr int kComposition = 27; // ORM
inline constexpr int kThirdCount = 28; // ORAOZ
inline constexpr int kLetterNumber = 29; // ORABRFNR
inline constexpr int kLetterField = 30; // ORAVB
inline constexpr int kMessageFile = 31; // OREDIF
inline constexpr int kMessageTime = 32; // OREDITIJD
inline constexpr int kCheckResult = 33; // ORKLR
inline constexpr int kAuctionGroup = 34; // ORVGRP
inline constexpr int kLargeLot = 35; // ORGP
inline constexpr int kQuality = 36; // ORKWA
inline constexpr int kMediationReference = 37; // ORBBORD
inline constexpr int kLayers = 38; // ORALAAG
inline constexpr int kCarts = 39; // ORAKAR
inline constexpr int kVbnProductGroup = 40; // ORVBNPGR
inline constexpr int kDelivery = 41; // ORLEVEREN
inline constexpr int kLetterPrinted = 45; // ORSTAF
inline constexpr int kLoaded = 49; // ORSTGLD
inline constexpr int kDeparted = 50; // ORSTVRT
inline constexpr int kDelivered = 51; // ORSTAFG
inline constexpr int kDecorum = 53; // ORDEC
inline constexpr int kPaymentStatus = 55; // ORSTBET
inline constexpr int kLetterVersion = 56; // ORABVN
inline constexpr int kSendStatus = 57; // ORSTVERZ
inline constexpr int kOrderedByBuyer = 58; // ORKOBEST
inline constexpr int kTrip = 65; // ORRIT
inline constexpr int kCultivationLocation = 66; // ORTLTLOC
inline constexpr int kCultivation = 67; // ORTLT
inline constexpr int kSupplier = 68; // ORLEV
inline constexpr int kPhoto = 70; // ORFOTO
inline constexpr int kSortCode1 = 71; // ORSC1 .. ORSC4 = 71 .. 74
inline constexpr int kSortValue1 = 75; // ORSW1 .. ORSW4 = 75 .. 78
inline constexpr int kTemplateKey = 79; // ORBVLK
inline constexpr int kTemplateLine = 80; // OROASRGN
inline constexpr int kVbnCode = 81; // ORPRDVBN
inline constexpr int kCartsPrinted = 83; // ORAKARAFD
inline constexpr int kSequence = 90; // from counter "ORDREG"
inline constexpr int kFieldCount = 95;
} // namespace order_line_fields

namespace order_line_indexes {
inline constexpr int kKey = 1; // ORBDOR, ORVNR
inline constexpr int kByPosition = 2; // ORBDOR, ORREGNR
inline constexpr int kByLetter = 3; // ORABRFNR, ORABVN, ORBDOR
inline constexpr int kByDeliveryStamp = 5; // ORIVDTM, ORID
inline constexpr int kToDeliver = 6; // ORSTAFG, ORIVDTM, ORID, ORREGNR
inline constexpr int kByRegistrationCode = 8; // ORBDOR, ORRC, ORREGNR
inline constexpr int kByTrip = 9; // ORBDOR, ORRIT, ORREGNR
inline constexpr int kTemplateLines = 12; // ORBVLK, ORID, ORVNR
} // namespace order_line_indexes

#include <QString>

// ORBDOR / KBBDOR of an order: the company number right-aligned in 3 and the order
// number right-aligned in 6 (the stored forms; a longer text keeps its
// first characters, as the fields would).
QString OrderKey(const QString &companyNumber, const QString &orderNumber);
// An order number right-aligned with leading blanks in the width of OID.
QString PadOrderNumber(const QString &orderNumber);

// ORPRD as every writer stores it: the product number right-aligned in the
// field's width (8), blank for a blank text; "1" is "       1". Lines kept
// from before hold PROD's own form there ("      1 ": right-aligned in 7 and
// a blank): every reader goes through StoredProductNumber (product.h) or
// compares the numbers trimmed, so both forms stay good.
inline constexpr int kLineProductWidth = 8;
QString OrderLineProduct(const QString &product);
