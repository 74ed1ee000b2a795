#pragma once

// The starts of the question-window functions whose reports and jobs are in
// this build: the order documents, the logistics reports and labels, the
// jobs and windows over orders, packaging, trips and products, and the
// day-statement print. The program calls RegisterBuiltQuestionStarts once
// at start-up, beside the other window classes; each start names the tables it needs, so a menu
// action stays off on a data directory that lacks one of them.
//
// Window thread only.

void RegisterBuiltQuestionStarts();

// The parts, each registering its own functions (RegisterBuiltQuestionStarts
// calls all of them).
void RegisterOrderDocumentStarts();
void RegisterLogisticsStarts();
void RegisterQuestionJobStarts();
// The report jobs on the layout engine: the day-statement print (4).
void RegisterPrintReportStarts();
// The order archiving (44) and the clean-up jobs.
void RegisterArchiveStarts();
// The exports and windows of the day statements and the web shop (48, 51,
// 57) and the offer lists (24, 25).
void RegisterExportStarts();
// The sales overviews (6, 7, 8, 29, 21) and the stock list (36).
void RegisterSalesReportStarts();
// The master-data lists: relations per type (12) and per mailing code (13),
// products per product kind (31).
void RegisterMasterListStarts();
