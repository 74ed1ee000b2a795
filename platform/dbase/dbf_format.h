#pragma once

// The bytes of the .DBF table and .DBT memo files, written down once for the
// reader, the writer, the tests and the fuzz target. dbase_format.md beside
// this file describes the same layout in prose.
//
// All integers are little-endian. Offsets are from the start of the file
// (header) or of the structure named.

#include <cstdint>

namespace plonix::dbase::format {

// ---- .DBF file header (32 bytes for dBASE III, IV and 5; 68 for dBASE 7) ----
inline constexpr int kHeaderSize = 32;
inline constexpr int kHeaderSizeLevel7 = 68;  // + 32-byte language-driver name, 4 reserved

inline constexpr int kOffVersion = 0;          // uint8, see the version bytes below
inline constexpr int kOffUpdateYear = 1;       // uint8, years since 1900
inline constexpr int kOffUpdateMonth = 2;      // uint8, 1..12
inline constexpr int kOffUpdateDay = 3;        // uint8, 1..31
inline constexpr int kOffRecordCount = 4;      // uint32
inline constexpr int kOffHeaderLength = 8;     // uint16: header + descriptors + terminator
inline constexpr int kOffRecordLength = 10;    // uint16: deletion flag + all fields
inline constexpr int kOffTransaction = 14;     // uint8, dBASE IV incomplete-transaction flag
inline constexpr int kOffEncryption = 15;      // uint8, dBASE IV encryption flag
// Bytes 20..23 lie in the area dBASE III+ reserved for multi-user use and that
// dBASE IV and later leave zero. We keep a change counter there: every write by
// a shared handle increments it, so other handles (processes, workstations)
// see that their cached records and record count are stale.
inline constexpr int kOffChangeCounter = 20;   // uint32
inline constexpr int kOffProductionIndex = 28; // uint8, 1 when a production .MDX belongs to the table
inline constexpr int kOffLanguageDriver = 29;  // uint8, see the language drivers below
inline constexpr int kOffLevel7DriverName = 32;  // dBASE 7: 32-byte language-driver name

// Version byte: bits 0..2 the level (3 = dBASE III/IV/5, 4 = dBASE 7),
// bit 3 a dBASE IV-style memo file, bit 7 any .DBT memo file.
inline constexpr uint8_t kVersionLevelMask = 0x07;
inline constexpr uint8_t kVersionLevel3 = 0x03;        // dBASE III, IV, 5 header layout
inline constexpr uint8_t kVersionLevel5Alt = 0x05;     // seen on dBASE 5 tables without memo
inline constexpr uint8_t kVersionLevel7 = 0x04;
inline constexpr uint8_t kVersionDbt3 = 0x80;          // bit 7
inline constexpr uint8_t kVersionDbt4 = 0x08;          // bit 3
inline constexpr uint8_t kVersionDbase3 = 0x03;        // no memo
inline constexpr uint8_t kVersionDbase3Memo = 0x83;    // dBASE III memo (.DBT, 0x1A terminated)
inline constexpr uint8_t kVersionDbase4Memo = 0x8B;    // dBASE IV/5 memo (.DBT with block headers)
inline constexpr uint8_t kVersionDbase7 = 0x04;
inline constexpr uint8_t kVersionDbase7Memo = 0x8C;

// ---- field descriptors ----
inline constexpr int kDescriptorSize = 32;          // dBASE III, IV, 5
inline constexpr int kDescriptorSizeLevel7 = 48;
inline constexpr int kFieldNameLength = 11;          // 10 characters + NUL (levels 3..5)
inline constexpr int kFieldNameLengthLevel7 = 32;    // 31 characters + NUL
inline constexpr int kMaxFieldNameChars = 10;        // what we create
// Offsets inside a 32-byte descriptor.
inline constexpr int kDescName = 0;
inline constexpr int kDescType = 11;
inline constexpr int kDescLength = 16;
inline constexpr int kDescDecimals = 17;
inline constexpr int kDescMdxFlag = 31;              // 1 when the field has a tag in the production index
// Offsets inside a 48-byte dBASE 7 descriptor.
inline constexpr int kDesc7Type = 32;
inline constexpr int kDesc7Length = 33;
inline constexpr int kDesc7Decimals = 34;
inline constexpr int kDesc7MdxFlag = 37;

inline constexpr char kHeaderTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;

// ---- records ----
inline constexpr char kRecordActive = ' ';
inline constexpr char kRecordDeleted = '*';
inline constexpr int kMaxRecordLength = 65535;
inline constexpr int kMaxFields = 255;         // dBASE IV/5 limit
inline constexpr int kMemoFieldLength = 10;    // block number as right-aligned ASCII digits
inline constexpr int kDateFieldLength = 8;     // YYYYMMDD
inline constexpr int kMaxNumericLength = 20;
// A numeric column created without a width (the dictionary's floating-point
// columns) gets this width and these decimals.
inline constexpr int kDefaultNumericLength = 20;
inline constexpr int kDefaultNumericDecimals = 4;

// ---- language drivers (header byte 29) ----
inline constexpr uint8_t kLanguageDriverNone = 0x00;
inline constexpr uint8_t kLanguageDriverAsciiAnsi = 0x57;     // "DBWINUS0", 'ascii' ANSI, code page 1252
inline constexpr uint8_t kLanguageDriverWEuropeAnsi = 0x58;   // "DBWINWE0", 'WEurope' ANSI, code page 1252
inline constexpr uint8_t kLanguageDriverSpanishAnsi = 0x59;   // "DBWINES0"
inline constexpr uint8_t kLanguageDriverWindowsAnsi = 0x03;   // code page 1252 (FoxPro and others)

// ---- .DBT memo file ----
// Block 0 is the header; memo data starts at block 1.
inline constexpr int kMemoOffNextFree = 0;     // uint32: next free block (append point)
inline constexpr int kMemoOffDbfName = 8;      // 8 bytes: table name without extension (dBASE IV)
inline constexpr int kMemoOffVersion = 16;     // uint8: 0 for dBASE IV, 3 for dBASE III
inline constexpr int kMemoOffBlockSize = 20;   // uint16: block size (dBASE IV); 0 means 512
inline constexpr int kMemoHeaderBytes = 24;    // what we need to read of block 0
inline constexpr int kMemoDefaultBlockSize = 512;
inline constexpr int kMemoMinBlockSize = 64;
// dBASE IV memo block: FF FF 08 00, uint32 length including these 8 bytes, data.
inline constexpr uint8_t kMemoBlockSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr int kMemoBlockHeader = 8;
inline constexpr int kMemoOffLength = 4;
// Bytes written after the data of a memo. dBASE III memos end with two 0x1A;
// after a dBASE IV memo we write two 0x1F, which some readers look for
// instead of trusting the length.
inline constexpr char kMemoEnd3 = 0x1A;
inline constexpr char kMemoEnd4 = 0x1F;
inline constexpr int kMemoTerminatorLength = 2;
// A memo larger than this is taken for damage (the field is a text or a
// picture, not a disk image).
inline constexpr uint32_t kMaxMemoLength = 256u * 1024u * 1024u;

// ---- lock bytes (POSIX open-file-description locks on the .DBF file) ----
// Far beyond any real file offset, so that locking never blocks a reader.
inline constexpr int64_t kLockOpen = int64_t(0x7FFF0000) << 16;     // shared: open; exclusive: sole user
inline constexpr int64_t kLockWrite = kLockOpen + 1;                // short: one writer updates header/memo
inline constexpr int64_t kLockRecordBase = kLockOpen + 16;          // + record number

}  // namespace plonix::dbase::format
