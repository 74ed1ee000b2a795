// Windows-1252 of character fields: the bytes a text is stored as, cut to
// the field's width or padded with blanks.

#include "platform/dbase/dbf_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace plonix::dbase {
namespace {

QByteArray EncodedPadded(const QString &text, int width)
{
    // A guard byte on either side: nothing is written outside the field.
    QByteArray area(width + 2, '#');
    EncodeWindows1252Padded(text, area.data() + 1, width);
    EXPECT_EQ(area.front(), '#');
    EXPECT_EQ(area.back(), '#');
    return area.mid(1, width);
}

struct EncodingCase {
    const char16_t *text;
    int width;
    QByteArray bytes;
};

TEST(DbfTextTest, CharacterFieldsGetTheirWindows1252Bytes)
{
    const std::vector<EncodingCase> cases = {
        {u"", 4, QByteArray("    ")},
        {u"ROZEN", 5, QByteArray("ROZEN")},
        {u"ROZEN", 8, QByteArray("ROZEN   ")},
        {u"ROZEN", 3, QByteArray("ROZ")},
        {u"Chrysant tros geel 70cm", 30, QByteArray("Chrysant tros geel 70cm       ")},
        {u"Chrysant tros geel 70cm", 16, QByteArray("Chrysant tros ge")},
        {u"caf\u00e9", 6, QByteArray("caf\xe9  ")},
        {u"Cr\u00e8me br\u00fbl\u00e9e \u00c7\u00f1\u00ff", 17, QByteArray("Cr\xe8me br\xfbl\xe9" "e \xc7\xf1\xff ")},
        {u"\u20ac 12,50", 8, QByteArray("\x80 12,50 ")},
        {u"prijs per stuk in \u20ac", 20, QByteArray("prijs per stuk in \x80 ")},
        {u"\u201caanhalingstekens\u201d \u2013 \u2122 \u0160\u017d\u0178", 26,
         QByteArray("\x93" "aanhalingstekens\x94 \x96 \x99 \x8a\x8e\x9f")},
        // Not in the code page: a question mark each.
        {u"\u0100\u0141\u4e2d \u03a9", 6, QByteArray("??? ? ")},
        {u"abcdefghijklmnopqrstuvw\u0142xyz", 27, QByteArray("abcdefghijklmnopqrstuvw?xyz")},
        // The five bytes the code page leaves undefined, as C1 controls.
        {u"\u0081\u008d\u008f\u0090\u009d", 5, QByteArray("\x81\x8d\x8f\x90\x9d")},
        // Control characters and DEL are their own bytes.
        {u"a\tb\u007f", 5, QByteArray("a\tb\x7f ")},
    };
    for (const EncodingCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(EncodedPadded(text, c.width), c.bytes);
    }
}

// One character outside ASCII at each place of texts of every length up to
// 40, in fields shorter, as long and longer: each character has its byte
// wherever it stands.
TEST(DbfTextTest, ACharacterOutsideAsciiHasItsByteAtEveryPlace)
{
    struct Special {
        char16_t c;
        char byte;
    };
    const Special specials[] = {{u'\u00eb', '\xeb'}, {u'\u20ac', '\x80'}, {u'\u0131', '?'}, {u'\u00a0', '\xa0'}};
    for (const Special special : specials) {
        for (int length = 0; length <= 40; ++length) {
            for (int place = -1; place < length; ++place) {
                QString text;
                QByteArray bytes;
                for (int i = 0; i < length; ++i) {
                    const char ascii = char('A' + (i * 7) % 26);
                    text += i == place ? QChar(special.c) : QChar(ascii);
                    bytes += i == place ? special.byte : ascii;
                }
                for (const int width : {length > 0 ? length - 1 : 0, length, length + 5}) {
                    SCOPED_TRACE(::testing::Message() << "length " << length << " place " << place << " width " << width);
                    QByteArray expected = bytes.left(width);
                    expected += QByteArray(width - expected.size(), ' ');
                    ASSERT_EQ(EncodedPadded(text, width), expected);
                }
            }
        }
    }
}

TEST(DbfTextTest, EncodedTextsMatchTheWholeTextEncoding)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("Potplant Phalaenopsis 2-tak 12cm"),
        QString::fromUtf16(u"Bo\u00eblens \u20ac \u0142 Z\u00fcrich Ni\u00f1o \u0152uvre"),
    };
    for (const QString &text : texts)
        EXPECT_EQ(EncodedPadded(text, int(text.size())), EncodeWindows1252(text));
}

}  // namespace
}  // namespace plonix::dbase
