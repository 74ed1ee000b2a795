#pragma once

// The on-disk layout of a dBASE IV production index (.MDX), written down once
// for the reader and the writer. mdx_format.md beside this file describes the
// same layout in prose. All integers are little-endian.
//
// The file is made of 512-byte pages; page numbers in the file count pages.
// Pages 0..3 hold the file header and the tag table; every other structure
// (tag headers, B-tree nodes, free blocks) occupies one block of
// kBlockFactor pages, starting at a page number.

#include <cstdint>

namespace plonix::dbase::mdx {

inline constexpr int kPageSize = 512;
inline constexpr int kHeaderPages = 4;                      // header + tag table
inline constexpr int kDefaultBlockFactor = 2;               // 1024-byte blocks
inline constexpr int kMinBlockFactor = 1;
inline constexpr int kMaxBlockFactor = 64;                  // 32 KiB blocks

// ---- File header (page 0) ----
inline constexpr int kHdrVersion = 0;           // 1 byte: 2
inline constexpr int kHdrCreated = 1;           // 3 bytes: YY (year-1900), MM, DD
inline constexpr int kHdrDataFile = 4;          // 16 bytes: table name, no extension, NUL padded
inline constexpr int kHdrDataFileLength = 16;
inline constexpr int kHdrBlockFactor = 20;      // uint16: pages per block
inline constexpr int kHdrBlockBytes = 22;       // uint16: bytes per block
inline constexpr int kHdrProduction = 24;       // 1 byte: 1 = production index
inline constexpr int kHdrTagSlots = 25;         // 1 byte: 48 (0x30)
inline constexpr int kHdrTagEntryLength = 26;   // uint16: 32
inline constexpr int kHdrTagsInUse = 28;        // uint16
inline constexpr int kHdrNextTag = 30;          // 1 byte
inline constexpr int kHdrMarker31 = 31;         // 1 byte: 0x1B
inline constexpr int kHdrPageCount = 32;        // uint32: pages in the file
inline constexpr int kHdrFirstFree = 36;        // uint32: first page of the free-block chain, 0 none
inline constexpr int kHdrBlocksAvailable = 40;  // uint32
inline constexpr int kHdrUpdated = 44;          // 3 bytes: YY, MM, DD of the last update
// Bytes 47..543 are unused by dBASE readers. This engine keeps its change
// detection and crash marker at 48..63, guarded by a signature so that bytes
// left there by another writer are never taken for ours.
inline constexpr int kHdrOwnSignature = 48;     // 4 bytes: "PXMD"
inline constexpr int kHdrOwnCounter = 52;       // uint32: incremented by every committed update
inline constexpr int kHdrOwnState = 56;         // 1 byte: kStateClean or kStateInUpdate
inline constexpr int kHdrOwnLength = 16;        // 48..63
inline constexpr char kOwnSignature[4] = {'P', 'X', 'M', 'D'};
inline constexpr std::uint8_t kStateClean = 0;
inline constexpr std::uint8_t kStateInUpdate = 1;     // pages being written, no journal: damaged if left
inline constexpr std::uint8_t kStateJournaled = 2;    // pages being written, all of them in the journal
inline constexpr int kHdrByte529 = 529;         // 1 byte: 1 in files made by dBASE

inline constexpr std::uint8_t kVersion = 2;
inline constexpr std::uint8_t kTagSlotsValue = 48;
inline constexpr int kTagEntryLengthValue = 32;
inline constexpr std::uint8_t kMarker1B = 0x1B;

// ---- Tag table (from byte 544 up to the end of page 3) ----
inline constexpr int kTagTableOffset = 544;
inline constexpr int kMaxTags = 47;             // (2048 - 544) / 32
inline constexpr int kTagHeaderPage = 0;        // uint32: page of the tag header
inline constexpr int kTagName = 4;              // 11 bytes: name, NUL padded (10 characters at most)
inline constexpr int kTagNameLength = 11;
inline constexpr int kMaxTagNameLength = 10;
inline constexpr int kTagKeyFormat = 15;        // 1 byte: 0x10
inline constexpr int kTagLeft = 16;             // 1 byte: tag number (1-based) of the left name-tree child
inline constexpr int kTagRight = 17;            // 1 byte: right name-tree child
inline constexpr int kTagParent = 18;           // 1 byte: name-tree parent
inline constexpr int kTagMarker19 = 19;         // 1 byte: 0x02
inline constexpr int kTagKeyType = 20;          // 1 byte: 'C', 'N' or 'D'
inline constexpr std::uint8_t kTagKeyFormatValue = 0x10;
inline constexpr std::uint8_t kTagMarker19Value = 0x02;

// ---- Tag header (one block at the tag header page) ----
inline constexpr int kThRootPage = 0;           // uint32
inline constexpr int kThTagPages = 4;           // uint32: pages used by the tag
inline constexpr int kThFlags = 8;              // 1 byte: 0x10 | kFlagDescending | kFlagUnique
inline constexpr int kThKeyType = 9;            // 1 byte
inline constexpr int kThMarker11 = 11;          // 1 byte: 0x1B
inline constexpr int kThKeyLength = 12;         // uint16
inline constexpr int kThMaxKeys = 14;           // uint16: keys per node
inline constexpr int kThSecondaryType = 16;     // uint16: 1 for date keys, else 0
inline constexpr int kThItemLength = 18;        // uint16: 4 + key length, rounded up to 4
inline constexpr int kThSerial = 20;            // 1 byte: bumped by every change of the tag
inline constexpr int kThUnique = 23;            // 1 byte: 1 for a unique tag
inline constexpr int kThExpression = 24;        // key expression, NUL terminated
inline constexpr int kThExpressionLength = 220;
inline constexpr int kThHasFor = 245;           // 1 byte
inline constexpr int kThHasKeys = 246;          // 1 byte
inline constexpr int kThFirstLeaf = 248;        // uint32
inline constexpr int kThLastLeaf = 252;         // uint32
inline constexpr int kThDate = 257;             // 3 bytes: YY, MM, DD
inline constexpr int kThSingleField = 480;      // 1 byte: 1 when the key is one plain field
inline constexpr int kThForExpression = 762;    // FOR expression, NUL terminated (1024-byte blocks)
inline constexpr int kThForExpressionLength = 220;
inline constexpr std::uint8_t kFlagBase = 0x10;
inline constexpr std::uint8_t kFlagDescending = 0x08;
inline constexpr std::uint8_t kFlagUnique = 0x40;

// ---- B-tree node (one block) ----
// [uint32 entry count][uint32 spare: next free page in a free block]
// then entries of kThItemLength bytes: [uint32 pointer][key, padded].
// Leaf: pointer = record number; the 4 bytes after the last entry are 0.
// Interior: pointer = child page; entry i's key is the last key of child i;
// one more child pointer follows the last entry (keys after the last key).
inline constexpr int kNodeCount = 0;
inline constexpr int kNodeSpare = 4;
inline constexpr int kNodeEntries = 8;

// ---- Keys ----
inline constexpr int kMaxCharKeyLength = 100;   // what dBASE IV accepts for a new tag
inline constexpr int kNumericKeyLength = 12;    // BCD, see mdx_format.md
inline constexpr int kDateKeyLength = 8;        // IEEE double, Julian day number
inline constexpr int kBcdExponentBias = 52;     // byte 0: digits before the point + 52
inline constexpr std::uint8_t kBcdSignBit = 0x80;   // byte 1
inline constexpr std::uint8_t kBcdLowBits = 0x01;   // byte 1, always set
inline constexpr int kBcdMaxDigits = 20;            // bytes 2..11, two digits a byte

// The record lock of this engine's writers: a byte range far past any real
// file end on the .MDX itself (open-file-description locks). A writer holds it
// exclusively during an update; a reader holds it shared while it reads pages.
inline constexpr std::int64_t kLockOffset = 0x7FFFFFF0;
inline constexpr std::int64_t kLockLength = 1;

}  // namespace plonix::dbase::mdx
