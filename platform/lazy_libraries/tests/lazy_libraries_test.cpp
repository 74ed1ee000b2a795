#include "platform/lazy_libraries/lazy_library.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <ibase.h>
#include <openssl/rand.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Whether a library of that name is mapped into this process now.
bool Mapped(const std::string &name)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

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
    const std::string url = std::string("file://") + path;
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(1) << 40), CURLE_OK);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(received, content);
    curl_off_t downloaded = 0;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
    EXPECT_EQ(downloaded, curl_off_t(content.size()));

    // An offset is read as the curl_off_t it is.
    curl_easy_reset(curl);
    received.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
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

    plonix::lazy::TLazyLibrary libc("libc.so.6");
    EXPECT_TRUE(libc.Loaded());
    EXPECT_EQ(libc.Symbol("plonix_no_such_function"), nullptr);
    EXPECT_NE(libc.Error().find("plonix_no_such_function"), std::string::npos);
}

// Without the library loaded at all: little-endian, sign-extended, as the
// library reads the numbers of its information buffers.
TEST(LazyFbClient, PortableIntegers)
{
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
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    EXPECT_STREQ(lxw_strerror(LXW_NO_ERROR), "No error.");

    int error = 0;
    zip_t *archive = zip_open(book.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_TRUE(Mapped("libzip.so"));
    const zip_int64_t sheetIndex = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
    ASSERT_GE(sheetIndex, 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(sheetIndex), 0, &stat), 0);
    zip_file_t *member = zip_fopen_index(archive, zip_uint64_t(sheetIndex), 0);
    ASSERT_NE(member, nullptr);
    std::string xml(stat.size, '\0');
    EXPECT_EQ(zip_fread(member, xml.data(), stat.size), zip_int64_t(stat.size));
    EXPECT_EQ(zip_fclose(member), 0);
    EXPECT_NE(xml.find("12.5"), std::string::npos);
    zip_discard(archive);

    zip_error_t reason;
    zip_error_init_with_code(&reason, ZIP_ER_NOENT);
    EXPECT_STREQ(zip_error_strerror(&reason), "No such file");
    zip_error_fini(&reason);

    unsigned char bytes[32] = {};
    EXPECT_EQ(RAND_bytes(bytes, int(sizeof bytes)), 1);
    unlink(book.c_str());
    rmdir(folder);
}
