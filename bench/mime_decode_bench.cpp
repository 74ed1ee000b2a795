// Decoding and saving a received mail with one Base64 attachment grows
// linearly with its size: ZunoComm's MIME decoder reads the message line by
// line out of memory and appends the decoded bytes, so a 20 MB attachment
// must take no more than 12 times a 2 MB one (linear would be 10).
//
//   mime_decode_bench [--small KB] [--large KB] [--repeats R] [--smoke]
//
// Each size is decoded R times (3 by default) and the medians are compared.
// Beside it the same bytes go through Qt's own Base64 decoder (one call on
// the whole text) and are written with one QFile write: the floor of the
// work, printed as our time over the floor, never a bar. The figure that
// misses its bar is printed with "FAIL" and makes the run exit with 1;
// with --smoke (the CTest run, small sizes) only a wrong decode fails.

#include "apps/zunocomm/mail/mail_message.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    int smallKb = 2048;
    int largeKb = 20480;
    int repeats = 3;
    bool smoke = false;
};

Options ParseOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (name == QLatin1String("--smoke")) {
            options.smoke = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            break;
        const int value = std::max(1, arguments[++i].toInt());
        if (name == QLatin1String("--small"))
            options.smallKb = value;
        else if (name == QLatin1String("--large"))
            options.largeKb = value;
        else if (name == QLatin1String("--repeats"))
            options.repeats = value;
    }
    return options;
}

QByteArray Payload(int kb)
{
    QRandomGenerator random(kb);
    QByteArray bytes(static_cast<qsizetype>(kb) * 1024, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray Message(const QByteArray &payload)
{
    QByteArray mail = "From: Veiling <edi@veiling.nl>\r\nTo: kweker@roos.nl\r\nSubject: foto's\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"12345678\"\r\n\r\n"
                      "This is a multipart message in MIME format\r\n\r\n--12345678\r\n"
                      "Content-Type: text/plain\r\n\r\nZie bijlage.\r\n\r\n--12345678\r\n"
                      "Content-Type: application/octet-stream; name=\"partij.bin\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray text = payload.toBase64();
    mail.reserve(mail.size() + text.size() * 78 / 76 + 64);
    for (qsizetype at = 0; at < text.size(); at += 76)
        mail += text.mid(at, 76) + "\r\n";
    mail += "\r\n--12345678--\r\n";
    return mail;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Decodes the mail and saves its attachment; false when the bytes differ.
bool DecodeAndSave(const QByteArray &mail, const QByteArray &payload, const QString &folder, double &ms,
                   double &decodeMs)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    TmsMessage message;
    QByteArray copy = mail;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    message.LoadFromStream(buffer);
    decodeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (message.Attachments().Count() != 1)
        return false;
    const QString path = message.SaveAttachment(0, folder);
    ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == payload;
}

double Floor(const QByteArray &mail, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    const qsizetype start = mail.indexOf("base64\r\n\r\n") + 10;
    const QByteArray bytes = QByteArray::fromBase64(mail.mid(start, mail.lastIndexOf("--12345678--") - start));
    QFile file(folder + QStringLiteral("/floor.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    // The files go to memory where the machine has it, so the figures are
    // the decoder's and not the disk's write-back under other work.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/mime_decode_bench_XXXXXX")
                                                              : QDir::tempPath() + QStringLiteral("/mime_decode_bench_XXXXXX"));
    const QByteArray smallPayload = Payload(options.smallKb);
    const QByteArray largePayload = Payload(options.largeKb);
    const QByteArray smallMail = Message(smallPayload);
    const QByteArray largeMail = Message(largePayload);

    std::vector<double> small, large, smallFloor, largeFloor, smallDecode, largeDecode;
    bool correct = true;
    for (int r = 0; r < options.repeats; ++r) {
        double ms = 0;
        double decodeMs = 0;
        correct = DecodeAndSave(smallMail, smallPayload, dir.filePath(QStringLiteral("small")), ms, decodeMs) && correct;
        small.push_back(ms);
        smallDecode.push_back(decodeMs);
        smallFloor.push_back(Floor(smallMail, dir.filePath(QStringLiteral("small"))));
        correct = DecodeAndSave(largeMail, largePayload, dir.filePath(QStringLiteral("large")), ms, decodeMs) && correct;
        large.push_back(ms);
        largeDecode.push_back(decodeMs);
        largeFloor.push_back(Floor(largeMail, dir.filePath(QStringLiteral("large"))));
    }
    const double smallMs = Median(small);
    const double largeMs = Median(large);
    const double ratio = largeMs / std::max(smallMs, 0.001);
    const double bar = 12.0 * options.largeKb / options.smallKb / 10.0;
    const bool slow = ratio > bar;
    std::printf("decode and save, %d KB: %.1f ms, of which decode %.1f ms (Qt's decoder and one write: %.1f ms, x%.1f)\n",
                options.smallKb, smallMs, Median(smallDecode), Median(smallFloor),
                smallMs / std::max(Median(smallFloor), 0.001));
    std::printf("decode and save, %d KB: %.1f ms, of which decode %.1f ms (Qt's decoder and one write: %.1f ms, x%.1f)\n",
                options.largeKb, largeMs, Median(largeDecode), Median(largeFloor),
                largeMs / std::max(Median(largeFloor), 0.001));
    std::printf("large over small: %.2f (bar %.1f)%s; Qt's decoder and one write, large over small: %.2f\n", ratio, bar,
                slow && !options.smoke ? "  FAIL" : "", Median(largeFloor) / std::max(Median(smallFloor), 0.001));
    if (!correct) {
        std::printf("FAIL: the saved attachment differs from the payload\n");
        return 1;
    }
    return slow && !options.smoke ? 1 : 0;
}
