// The collation tables, byte by byte, against Qt's Unicode case folding and
// canonical decomposition of the Windows-1252 characters.
#include "Collation.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

namespace {

// Each byte's character and the way back, as Qt's own code-page converter has them.
class CodePage {
public:
    CodePage() {
        QStringDecoder decoder("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString text = decoder.decode(QByteArrayView(&byte, 1));
            m_chars[static_cast<std::size_t>(b)] = text.size() == 1 ? text.at(0) : QChar();
            if (text.size() == 1)
                m_bytes.emplace(text.at(0).unicode(), static_cast<unsigned char>(b));
        }
    }
    QChar CharOf(unsigned char byte) const { return m_chars[byte]; }
    std::optional<unsigned char> ByteOf(QChar c) const {
        const auto found = m_bytes.find(c.unicode());
        if (found == m_bytes.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::array<QChar, 256> m_chars{};
    std::map<char16_t, unsigned char> m_bytes;
};

const CodePage& Cp1252() {
    static const CodePage page;
    return page;
}

// The case fold of a byte: Qt's simple case folding where the code page holds
// the result, the byte itself where it does not (µ folds to Greek mu).
unsigned char ExpectedFold(unsigned char byte) {
    const QChar c = Cp1252().CharOf(byte);
    return Cp1252().ByteOf(c.toCaseFolded()).value_or(byte);
}

// The sort key of a byte: its fold without accents, the first character of
// its canonical decomposition. Letters with a stroke have none in Unicode and
// sort with their base letter all the same.
unsigned char ExpectedKey(unsigned char byte) {
    const unsigned char fold = ExpectedFold(byte);
    const QChar c = Cp1252().CharOf(fold);
    if (c == QChar(u'\u00F8'))
        return 'o';
    if (c.decompositionTag() != QChar::Canonical)
        return fold;
    return Cp1252().ByteOf(c.decomposition().at(0)).value_or(fold);
}

std::string Hex(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

} // namespace

TEST(CollationTable, EveryByteFoldsAsUnicodeFoldsItsCharacter) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(static_cast<unsigned char>(collation::FoldCase(text).at(0)), ExpectedFold(byte))
            << "byte " << Hex(byte);
    }
}

TEST(CollationTable, EveryByteSortsWithItsBaseLetter) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(static_cast<unsigned char>(collation::SortKey(text).at(0)), ExpectedKey(byte))
            << "byte " << Hex(byte);
    }
}

TEST(CollationTable, CapitalsOutsideLatin1SortWithTheirLetters) {
    // Š, Ž, Œ and Ÿ sit in 0x80-0x9F, away from the other capitals.
    EXPECT_TRUE(collation::Less("Sara", "\x8Aimon"));
    EXPECT_TRUE(collation::Less("\x8Aimon", "Tomas"));
    EXPECT_TRUE(collation::Less("\x8Eiga", "Zz"));
    EXPECT_TRUE(collation::Less("\x9F"
                                "annick",
                                "Zoe"));
    EXPECT_EQ(collation::FoldCase("\x8A\x8E\x8C\x9F"), "\x9A\x9E\x9C\xFF");
}
