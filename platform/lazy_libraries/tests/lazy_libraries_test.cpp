/*
 * Runs the forwarding functions against the installed libraries and checks that arguments arrive
 * unchanged, results come back and failures are reported. The larger tests take a real job from
 * creation to cleanup, on a temporary file or a fixture; two smaller ones look at the loader
 * itself and at integer decoding. The tests share one process and the libraries loaded into it,
 * and nothing unloads a library again, so a check that one is not yet mapped holds only while no
 * earlier test in the same run has called it. The JPEG part handles failures by jumping back to a
 * setjmp, which fixes the order of its steps.
 */
#include "platform/lazy_libraries/lazy_library.h"
#include "platform/lazy_libraries/tests/jpeg_failure.h"
#include "testing/data_directory.h"

#include <cstdio>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <ibase.h>
#include <openssl/rand.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <freexl.h>
#include <jpeglib.h>
#include <zint.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Whether a library of that name is mapped into this process now.
bool Mapped(const std::string &name)
{
    // The kernel writes this listing afresh when it is opened, so each call sees the libraries as
    // they are now. The name is matched as a substring: "libzip.so" also finds a path that ends in
    // a version number.
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

// Write callback for libcurl, which may deliver the content in several pieces, so each is
// appended. Returning any other count than size * count would make libcurl abort the transfer with
// a write error.
size_t Collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

// Every kind of option value reaches libcurl as it was passed: a long, an
// object pointer, a function pointer and a curl_off_t, and the information
// pointer comes back filled.
TEST(LazyCurl, OptionsOfEveryKindReachTheLibrary)
{
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/lazy-curl-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string content = "UNA:+.? 'UNB+UNOA:3'";
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);

    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    CURL *curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string received;
    // The path starts with a slash, so the address gets three in a row: an empty host, then the
    // absolute path.
    const std::string url = std::string("file://") + path;
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
    // The option arguments are variadic and nothing converts them: the suffix L matters, since
    // libcurl reads a long here.
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received), CURLE_OK);
    // 1 << 40 needs more than 32 bits, hence the cast before the shift. The limit is far above the
    // 20 bytes of the file, so the transfer goes through.
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(1) << 40), CURLE_OK);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(received, content);
    curl_off_t downloaded = 0;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
    EXPECT_EQ(downloaded, curl_off_t(content.size()));

    // An offset is read as the curl_off_t it is.
    curl_easy_reset(curl);
    // Collect appends, so without this the second transfer would land behind the first 20 bytes.
    // The reset also dropped the options, which is why the address and the callback are set again.
    received.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // Skips the four bytes "UNA:", which leaves 16 of the 20.
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(4));
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(received, content.substr(4));
    EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
    curl_easy_cleanup(curl);
    unlink(path);
}

TEST(LazyLibrary, AMissingLibraryNamesItselfAndGivesNoFunctions)
{
    plonix::lazy::TLazyLibrary library("libplonix-missing.so.7");
    EXPECT_FALSE(library.Loaded());
    EXPECT_EQ(library.Symbol("anything"), nullptr);
    EXPECT_NE(library.Error().find("libplonix-missing.so.7"), std::string::npos);

    // The other way to fail: this library loads, but has no such function. Symbol then puts the
    // function's name in the error, where the case above has only the loader's reason.
    plonix::lazy::TLazyLibrary libc("libc.so.6");
    EXPECT_TRUE(libc.Loaded());
    EXPECT_EQ(libc.Symbol("plonix_no_such_function"), nullptr);
    EXPECT_NE(libc.Error().find("plonix_no_such_function"), std::string::npos);
}

// Without the library loaded at all: little-endian, sign-extended, as the
// library reads the numbers of its information buffers.
TEST(LazyFbClient, PortableIntegers)
{
    // The byte count decides where the sign sits: FF alone is -1, and 00 80 is 0x8000, in two
    // bytes -32768. FF FF FF 7F followed by four zeros stays positive, because the top bit of the
    // eighth byte is clear. No bytes at all give 0.
    struct Case {
        std::basic_string<ISC_UCHAR> bytes;
        ISC_INT64 value;
    } cases[] = {
        {{0x01}, 1},
        {{0xFF}, -1},
        {{0x34, 0x12}, 0x1234},
        {{0x00, 0x80}, -32768},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {{0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 0x7FFFFFFF},
        {{}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isc_portable_integer(c.bytes.data(), short(c.bytes.size())), c.value);
    }
}

// libzip and libxlsxwriter come into the process with the first call only,
// and then work as linked: a workbook written, an archive read back (the
// workbook is one), random bytes had.
TEST(LazyArchivesAndCrypto, LoadedAtTheFirstCallAndWorkingAsLinked)
{
    // These two checks must come before the first workbook or archive call of the process, because
    // a library stays mapped once loaded.
    EXPECT_FALSE(Mapped("libxlsxwriter.so")) << "not at start";
    EXPECT_FALSE(Mapped("libzip.so")) << "not at start";

    char folder[] = "/tmp/plonix-lazy-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string book = std::string(folder) + "/boek.xlsx";
    lxw_workbook *workbook = workbook_new(book.c_str());
    ASSERT_NE(workbook, nullptr);
    EXPECT_TRUE(Mapped("libxlsxwriter.so"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Blad1");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(worksheet_write_string(sheet, 0, 0, "Tulp", nullptr), LXW_NO_ERROR);
    EXPECT_EQ(worksheet_write_number(sheet, 1, 0, 12.5, nullptr), LXW_NO_ERROR);
    // Closing is what writes the file, and it frees the workbook with its sheets: neither pointer
    // may be used afterwards, and the archive can be opened only from here on.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    EXPECT_STREQ(lxw_strerror(LXW_NO_ERROR), "No error.");

    int error = 0;
    zip_t *archive = zip_open(book.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_TRUE(Mapped("libzip.so"));
    // The member is named by the sheet's position, not by its title "Blad1". A negative index
    // means that it was not found.
    const zip_int64_t sheetIndex = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
    ASSERT_GE(sheetIndex, 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(sheetIndex), 0, &stat), 0);
    zip_file_t *member = zip_fopen_index(archive, zip_uint64_t(sheetIndex), 0);
    ASSERT_NE(member, nullptr);
    // stat.size is the uncompressed size, so one read can take the whole member.
    std::string xml(stat.size, '\0');
    EXPECT_EQ(zip_fread(member, xml.data(), stat.size), zip_int64_t(stat.size));
    EXPECT_EQ(zip_fclose(member), 0);
    // A number stands in the sheet's own XML, while the text "Tulp" goes to the workbook's shared
    // strings, so the number is the one to look for here.
    EXPECT_NE(xml.find("12.5"), std::string::npos);
    // Closes the archive without writing anything back; the member was closed before it.
    zip_discard(archive);

    zip_error_t reason;
    zip_error_init_with_code(&reason, ZIP_ER_NOENT);
    EXPECT_STREQ(zip_error_strerror(&reason), "No such file");
    zip_error_fini(&reason);

    unsigned char bytes[32] = {};
    EXPECT_EQ(RAND_bytes(bytes, int(sizeof bytes)), 1);
    // rmdir removes only an empty folder, so the workbook has to go first.
    unlink(book.c_str());
    rmdir(folder);
}

namespace {

// Stands in for output_message, which by default prints the library's messages to stderr.
void Quiet(j_common_ptr) {}

}  // namespace

// The QR codes' encoder, the .xls reader and the JPEG decoder come into the
// process with their first call only, and then work as linked.
TEST(LazyPicturesAndWorkbooks, LoadedAtTheFirstCallAndWorkingAsLinked)
{
    EXPECT_FALSE(Mapped("libzint.so")) << "not at start";
    EXPECT_FALSE(Mapped("libfreexl.so")) << "not at start";
    EXPECT_FALSE(Mapped("libjpeg.so")) << "not at start";

    zint_symbol *symbol = ZBarcode_Create();
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(Mapped("libzint.so"));
    symbol->symbology = BARCODE_QRCODE;
    const unsigned char text[] = "PLONIX";
    // The length leaves out the terminating zero: 7 - 1 = 6 bytes are encoded.
    EXPECT_EQ(ZBarcode_Encode(symbol, text, int(sizeof text - 1)), 0) << symbol->errtxt;
    // The smallest QR code (version 1) has 21 modules a side.
    EXPECT_EQ(symbol->rows, 21);
    EXPECT_EQ(symbol->width, 21);
    // Draws the bitmap from the modules that the encode call left in the symbol, so it has to
    // follow that call. ZBarcode_Delete frees the bitmap with the symbol.
    EXPECT_EQ(ZBarcode_Buffer(symbol, 0), 0) << symbol->errtxt;
    EXPECT_NE(symbol->bitmap, nullptr);
    EXPECT_GT(symbol->bitmap_width, 0);
    ZBarcode_Delete(symbol);

    // The auction's conversion list of the masters' tests: a header row,
    // then the row numbered 1 that converts 100 to 200.
    const QByteArray book =
        plonix::testing::SourcePath(QStringLiteral("masters/tests/fixtures/spreadsheets/Conversie.xls")).toLocal8Bit();
    const void *xls = nullptr;
    ASSERT_EQ(freexl_open(book.constData(), &xls), FREEXL_OK);
    EXPECT_TRUE(Mapped("libfreexl.so"));
    unsigned int sheets = 0;
    EXPECT_EQ(freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &sheets), FREEXL_OK);
    EXPECT_GE(sheets, 1u);
    EXPECT_EQ(freexl_select_active_worksheet(xls, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short columns = 0;
    EXPECT_EQ(freexl_worksheet_dimensions(xls, &rows, &columns), FREEXL_OK);
    EXPECT_GE(rows, 6u);
    EXPECT_GE(columns, 4);
    FreeXL_CellValue cell{};
    // Rows and columns count from 0, so (1, 1) is the second cell of the row below the header.
    ASSERT_EQ(freexl_get_cell_value(xls, 1, 1, &cell), FREEXL_OK);
    // The reader may hand over a whole number as an int or as a double, so the cell's type chooses
    // the union member to read.
    const double value = cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value;
    EXPECT_TRUE(cell.type == FREEXL_CELL_INT || cell.type == FREEXL_CELL_DOUBLE) << int(cell.type);
    EXPECT_EQ(value, 100.0);
    EXPECT_EQ(freexl_close(xls), FREEXL_OK);

    // A 16 by 8 picture of one colour, (200, 40, 40), stored at quality 100.
    const QByteArray photo = plonix::testing::ReadFixture(QStringLiteral("rood_16x8.jpg"));
    ASSERT_FALSE(photo.isEmpty());
    jpeg_decompress_struct info;
    TJpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    EXPECT_TRUE(Mapped("libjpeg.so"));
    // Set after jpeg_std_error, which fills in every handler and would overwrite it. JumpOut gets
    // from the manager to the whole TJpegFailure by a cast, which works because the manager is its
    // first member.
    failure.manager.error_exit = JumpOut;
    // Gives 0 when it is set and 1 when JumpOut returns to it. It must stand before the first call
    // that can fail, or there would be no valid place to jump to.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        FAIL() << failure.message;
    }
    jpeg_create_decompress(&info);
    // The decoder reads straight from this buffer and makes no copy, so photo has to outlive the
    // decoding.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(photo.constData()), photo.size());
    // Each call apart from the checks: a failure leaves it by a jump.
    const int header = jpeg_read_header(&info, TRUE);
    EXPECT_EQ(header, JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, 16u);
    EXPECT_EQ(info.image_height, 8u);
    // Reading the header sets the default output colours, so this choice goes after it, and before
    // the start, which acts on it.
    info.out_color_space = JCS_RGB;
    const boolean started = jpeg_start_decompress(&info);
    EXPECT_TRUE(started);
    unsigned char line[16 * 3];
    JSAMPROW row = line;
    const JDIMENSION lines = jpeg_read_scanlines(&info, &row, 1);
    EXPECT_EQ(lines, 1u);
    // JPEG is lossy, so each channel may be off by 2: the red one may be 198 to 202.
    for (int i = 0; i < 16 * 3; i += 3) {
        EXPECT_NEAR(line[i], 200, 2);
        EXPECT_NEAR(line[i + 1], 40, 2);
        EXPECT_NEAR(line[i + 2], 40, 2);
    }
    // Finishing before all rows are read is an error in libjpeg, so the other 7 of the 8 rows are
    // read too, each over the last.
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, &row, 1);
    }
    const boolean finished = jpeg_finish_decompress(&info);
    EXPECT_TRUE(finished);
    jpeg_destroy_decompress(&info);

    // A damaged file is reported through the error manager, as linked.
    QByteArray damaged = photo.left(40);
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JumpOut;
    // Keeps warnings about the damaged data off stderr. The message checked below is not affected,
    // as JumpOut calls format_message directly.
    failure.manager.output_message = Quiet;
    failure.message[0] = '\0';
    volatile bool reported = false;
    if (setjmp(failure.jump)) {
        reported = true;
    } else {
        // Whichever of these calls fails jumps to the setjmp above, and the calls after it are
        // skipped.
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(damaged.constData()), damaged.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
    }
    // Reached with or without a jump, so whatever the decoder had allocated is freed either way.
    jpeg_destroy_decompress(&info);
    EXPECT_TRUE(reported);
    EXPECT_NE(std::string(failure.message), "");
}
