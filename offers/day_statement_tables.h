#pragma once

// The day-statement tables (DAGPTY batches, DAGBUY buyers, DAGSCD sorting
// characteristics, DAGTLT crop shares) and what the data-version update does
// to bring an older data directory's definitions up to them.
//
// Earlier builds of this program defined DAGPTY with one-character free
// fields where the check's difference code (27), the own average price (42),
// the transporter (44), packages per cart (46), the sales method (50) and the
// company location (53) belong, and indexes 2, 3, 6 and 7 over other fields;
// DAGSCD had no line number. The dictionary merge of the update never changes
// a record the data already has, so ConvertDayStatementDefinitions rewrites
// exactly those records, and only while they still read as that earlier
// build wrote them: a definition the installation changed itself is left
// alone. It runs before the restructure, which then rebuilds the tables with
// every record kept (the free fields held nothing).
//
// DAGSCD carries two keys: the booking finds a batch's record by batch and
// characteristic code (index 1: fields 1, 2), the sorting table of the batch
// window by batch and line number (index 2: fields 1, 4). The booking gives
// a new record the next line number of its batch and keeps the line of a
// record it rewrites; NumberDayStatementCharacteristics gives the records an
// older directory holds their line numbers, batch by batch in code order.
//
// All steps are safe to run twice. Window thread only.

#include <QString>

class TVersionConversionRegistry;

namespace day_statement {

// DAGPTY field numbers the code relies on.
inline constexpr int kBatchNumber = 1;
inline constexpr int kLetterNumber = 2;
inline constexpr int kLetterSequence = 3;
inline constexpr int kSaleDateText = 4;
inline constexpr int kAuctionCode = 6;
inline constexpr int kPriceInstrument = 9;
inline constexpr int kVbnProduct = 10;
inline constexpr int kPieces = 11;
inline constexpr int kSaleYmd = 12;
inline constexpr int kPackages = 13;
inline constexpr int kTurnover = 15;
inline constexpr int kFinal = 19;
inline constexpr int kLocationLetter = 20;
inline constexpr int kQuality = 21;
inline constexpr int kOwnProduct = 25;
inline constexpr int kControlMark = 26;
inline constexpr int kDifferenceCode = 27;
inline constexpr int kFirstSortCode = 28;
inline constexpr int kFirstSortValue = 32;
inline constexpr int kOwnAveragePrice = 42;
inline constexpr int kCompany = 43;
inline constexpr int kCarts = 47;
inline constexpr int kSalesMethod = 50;

// DAGSCD
inline constexpr int kCharacteristicBatch = 1;
inline constexpr int kCharacteristicCode = 2;
inline constexpr int kCharacteristicLine = 4;

// DAGBUY
inline constexpr int kBuyerBatch = 1;
inline constexpr int kBuyerCompany = 12;
inline constexpr int kBuyerAuction = 13;

// The version of the data that still needs the steps below.
inline constexpr const char *kConversionVersion = "17.8.31.0";
// The version that brought the wider DAGBUY fields 2 and 13.
inline constexpr const char *kBuyerConversionVersion = "17.8.32.0";

}  // namespace day_statement

// Rewrites the data dictionary's DAGPTY and DAGSCD records that an earlier
// build wrote into the program's definitions (TheDictionaryTable, before the
// restructure). True when done, also when nothing was left to change; false
// when the dictionary is not open.
bool ConvertDayStatementDefinitions();

// Gives every DAGSCD record without a line number the next number of its
// batch, in the order of the characteristic codes. True when done or when
// the data directory has no DAGSCD (nothing to number); false when it cannot
// be opened. Records that have a number keep it.
bool NumberDayStatementCharacteristics(QObject *owner = nullptr);

// DAGBUY field 2 (the auction's transaction number) from 4 to 10 characters
// and field 13 from the location letter (1) to the auction code (6), in the
// data's dictionary before the restructure; only while the records read as
// the earlier build wrote them. False when the dictionary is not open.
bool WidenDayStatementBuyers();
// After the restructure: a buyer line that still holds its batch's location
// letter in field 13 gets the batch's auction code (DAGPTY field 6). True
// when done or when there is nothing to convert.
bool ConvertDayStatementBuyerAuctions(QObject *owner = nullptr);

// The steps above in the data-version update (once each; registering
// again adds nothing).
void RegisterDayStatementConversions(TVersionConversionRegistry &registry);
