// The calls of lazy_libraries built against libraries that are not on the
// system (their names given at build time): each call fails the way its
// library reports failure, with the loader's reason where the library has a
// place for a text.

#include "platform/lazy_libraries/tests/jpeg_failure.h"

#include <cstdio>

#include <freexl.h>
#include <jpeglib.h>
#include <zint.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>

TEST(MissingZint, NoSymbolIsMadeAndASymbolsCallsSayWhy)
{
    EXPECT_EQ(ZBarcode_Create(), nullptr);
    ZBarcode_Delete(nullptr);
    zint_symbol symbol{};
    const unsigned char text[] = "PLONIX";
    EXPECT_EQ(ZBarcode_Encode(&symbol, text, int(sizeof text - 1)), ZINT_ERROR_MEMORY);
    EXPECT_NE(std::string(symbol.errtxt).find("libplonix-missing-zint.so.2"), std::string::npos) << symbol.errtxt;
    symbol.errtxt[0] = '\0';
    EXPECT_EQ(ZBarcode_Buffer(&symbol, 0), ZINT_ERROR_MEMORY);
    EXPECT_NE(std::string(symbol.errtxt).find("libplonix-missing-zint.so.2"), std::string::npos) << symbol.errtxt;
}

TEST(MissingFreeXl, NoWorkbookOpensAndNoHandleIsServed)
{
    int marker = 0;
    const void *xls = &marker;
    EXPECT_EQ(freexl_open("/tmp/Conversie.xls", &xls), FREEXL_FILE_NOT_FOUND);
    EXPECT_EQ(xls, nullptr);
    EXPECT_EQ(freexl_open("/tmp/Conversie.xls", nullptr), FREEXL_NULL_HANDLE);
    unsigned int count = 7;
    EXPECT_EQ(freexl_get_info(&marker, FREEXL_BIFF_SHEET_COUNT, &count), FREEXL_INVALID_HANDLE);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(freexl_select_active_worksheet(&marker, 0), FREEXL_INVALID_HANDLE);
    unsigned int rows = 0;
    unsigned short columns = 0;
    EXPECT_EQ(freexl_worksheet_dimensions(&marker, &rows, &columns), FREEXL_INVALID_HANDLE);
    FreeXL_CellValue cell{};
    EXPECT_EQ(freexl_get_cell_value(&marker, 1, 1, &cell), FREEXL_INVALID_HANDLE);
    EXPECT_EQ(freexl_close(&marker), FREEXL_INVALID_HANDLE);
}

// The decoder's first call leaves through the caller's error_exit with the
// reason as the message; destroying what was never made does nothing.
TEST(MissingJpeg, TheFirstCallFailsThroughTheErrorManager)
{
    jpeg_decompress_struct info;
    TJpegFailure failure;
    failure.message[0] = '\0';
    info.err = jpeg_std_error(&failure.manager);
    ASSERT_EQ(info.err, &failure.manager);
    ASSERT_NE(failure.manager.format_message, nullptr);
    failure.manager.error_exit = JumpOut;
    volatile bool failed = false;
    if (setjmp(failure.jump)) {
        failed = true;
    } else {
        jpeg_create_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    EXPECT_TRUE(failed);
    EXPECT_NE(std::string(failure.message).find("libplonix-missing-jpeg.so.62"), std::string::npos) << failure.message;

    // Every later call fails the same way.
    failed = false;
    failure.message[0] = '\0';
    if (setjmp(failure.jump)) {
        failed = true;
    } else {
        jpeg_read_header(&info, TRUE);
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(std::string(failure.message).find("libplonix-missing-jpeg.so.62"), std::string::npos) << failure.message;
}

// The manager as jpeg_std_error leaves it ends the process with the reason,
// as the library's own does.
TEST(MissingJpegDeathTest, TheStandardErrorExitEndsTheProcessWithTheReason)
{
    EXPECT_EXIT(
        {
            jpeg_decompress_struct info;
            jpeg_error_mgr manager;
            info.err = jpeg_std_error(&manager);
            jpeg_create_decompress(&info);
        },
        testing::ExitedWithCode(EXIT_FAILURE), "libplonix-missing-jpeg.so.62");
}
