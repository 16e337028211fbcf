// Code page conversions and the language-driver byte table.
#include "db/CodePage.h"

#include <QTest>

using namespace qb;

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("cp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each row pairs a page number with text and the exact bytes that page must turn it into
        // and back, covering single-byte pages, a multi-byte page and UTF-8.
        QTest::newRow("1252") << 1252 << QStringLiteral("Ñandú €") << QByteArray("\xD1" "and\xFA \x80");
        QTest::newRow("850") << 850 << QStringLiteral("Äöü!§") << QByteArray("\x8E\x94\x81!\xF5");
        QTest::newRow("1251") << 1251 << QStringLiteral("Жж") << QByteArray("\xC6\xE6");
        QTest::newRow("mazovia") << 620 << QStringLiteral("Śś") << QByteArray("\x98\x9E");
        QTest::newRow("gbk") << 936 << QStringLiteral("测试") << QByteArray("\xB2\xE2\xCA\xD4");
        QTest::newRow("utf8") << 65001 << QStringLiteral("ШАР") << QStringLiteral("ШАР").toUtf8();
    }
    void roundTrip()
    {
        QFETCH(int, cp);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const CodePage* page = CodePage::forNumber(cp);
        QVERIFY(page);
        QCOMPARE(page->decode(bytes), text);
        bool lossless = false;
        // encode reports through lossless whether every character had a place in the page, and
        // every row here must convert fully.
        QCOMPARE(page->encode(text, &lossless), bytes);
        QVERIFY(lossless);
        // Into a place of its own: the same bytes on single-byte pages, none on the others.
        char place[16];
        // A 16-byte buffer holds the bytes of every row, so the -1 on multi-byte pages comes from
        // the kind of page, not from lack of room.
        const qsizetype n = page->encodeInto(text, place, sizeof place);
        if (page->isSingleByte())
            QCOMPARE(QByteArray(place, n), bytes);
        else
            QCOMPARE(n, -1);
        // A capacity one less than the character count is too small even for a single-byte page,
        // which needs one byte per character, so every row must get -1.
        QCOMPARE(page->encodeInto(text, place, text.size() - 1), -1);
    }
    void unencodableIsReported()
    {
        bool lossless = true;
        // A character with no place in the page becomes '?' and clears lossless.
        QCOMPARE(CodePage::windows1252()->encode(QStringLiteral("aЖ"), &lossless), QByteArray("a?"));
        QVERIFY(!lossless);
        char place[4];
        // encodeInto refuses the same text with -1 instead of writing a replacement, although the
        // four-byte buffer has room for it.
        QCOMPARE(CodePage::windows1252()->encodeInto(QStringLiteral("aЖ"), place, sizeof place), -1);
    }
    void languageDriverTable()
    {
        QCOMPARE(CodePage::fromLanguageDriver(0x57), 1252);
        QCOMPARE(CodePage::fromLanguageDriver(0xC9), 1251);
        // Bytes 0x00 and 0xF0 both give 0, the value for no known page.
        QCOMPARE(CodePage::fromLanguageDriver(0x00), 0);
        QCOMPARE(CodePage::fromLanguageDriver(0xF0), 0);
        QCOMPARE(int(CodePage::toLanguageDriver(1252)), 0x03);
        // The .cpg text may carry a trailing line break or a word before the number.
        QCOMPARE(CodePage::fromCpgText(QStringLiteral("UTF-8\n")), 65001);
        QCOMPARE(CodePage::fromCpgText(QStringLiteral("ANSI 1251")), 1251);
        QCOMPARE(CodePage::fromCpgText(QStringLiteral("88591")), 28591);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
