#include "platform/lazy_libraries/lazy_library.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <ibase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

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
