// Text conversion and collation of the standard-library half of the platform.
#include "Collation.h"
#include "Cp1252.h"
#include "PtrList.h"
#include "Sha256.h"
#include "TextNumbering.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char wraps from 255 to 0 and would never end the
    // loop. Bytes are appended one at a time, so the zero byte is part of the text too.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const auto back = cp1252::FromUtf8(cp1252::ToUtf8(all));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.bytes, all);
}

TEST(Cp1252, KnownMappings) {
    EXPECT_EQ(cp1252::ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(cp1252::ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(cp1252::ToUnicode(0xE9), U'\u00E9');
    // These five bytes have no character in Windows-1252. They map to the code point of the same
    // number, 0x81 to U+0081, which is what lets the round trip above hold for all 256 bytes.
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(cp1252::ToUnicode(static_cast<unsigned char>(undefined)), char32_t(undefined));
    EXPECT_EQ(cp1252::ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(Cp1252, CharactersOutsideTheCodePageAreRefused) {
    const auto cjk = cp1252::FromUtf8("ab\xE4\xB8\xAD");
    EXPECT_FALSE(cjk.ok);
    // The offset counts bytes of the UTF-8 input: "ab" takes 0 and 1, so the refused character
    // starts at 2.
    EXPECT_EQ(cjk.badOffset, 2u);
    EXPECT_EQ(cjk.badCodePoint, U'\u4E2D');
    const auto broken = cp1252::FromUtf8("a\xC3");
    EXPECT_FALSE(broken.ok);
    // A lead byte with nothing after it decodes to no character, so the code point is 0. That
    // tells broken UTF-8 from a valid character the code page lacks.
    EXPECT_EQ(broken.badCodePoint, 0u);
    EXPECT_FALSE(cp1252::FromUnicode(U'\u0100').has_value());
}

TEST(Collation, CaseAndAccentsDoNotDecideTheOrder) {
    EXPECT_TRUE(collation::Less("apple", "Banana"));
    EXPECT_TRUE(collation::Less("Banana", "cherry"));
    EXPECT_TRUE(collation::Less("\xC9mile", "Fred")); // Émile sorts with E
    // Whichever of the two comes first, they must not each come before the other, or a sort using
    // Less would have no defined result.
    EXPECT_FALSE(collation::Less("b", "B") && collation::Less("B", "b"));
    // Equal sort keys: the folded text decides before the bytes do.
    EXPECT_TRUE(collation::Less("A\xE8", "A\xC9")); // Aè before AÉ
    // Key and folded text are equal here, so the bytes decide: 'A' is 0x41 and 'a' is 0x61.
    EXPECT_TRUE(collation::Less("Ann", "ann"));
    EXPECT_EQ(collation::FoldCase("ANN \xC9"), "ann \xE9");
    EXPECT_NE(collation::FoldCase("e"), collation::FoldCase("\xE9"));
}

// The texts whose keys' prefixes tie, nearly tie or hide a difference.
TEST(Collation, AKeyPrefixNeverContradictsTheFullKeys) {
    // The texts with a zero byte are given their length, since a plain literal would end at that
    // byte and become "a".
    const std::string texts[] = {
        "",
        "a",
        "A",
        std::string("a\0", 2),
        std::string("a\0b", 3),
        "ab",
        "\xE0",
        "abcdefghijklmnop",
        "abcdefghijklmnoP",
        "abcdefghijklmnopq",
        "abcdefghijklmnop\xE9",
        "ABCDEFGHIJKLMNOPQ",
        "abcdefgh",
        "abcdefghi",
        "abcdefg\xFF",
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
    };
    // Every pair is taken in both orders, so the one-way checks below also cover the case where
    // the first prefix is the greater.
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " | " + b);
            const collation::OrderKey ka(a), kb(b);
            const auto pa = collation::PrefixOfOrderKey(ka.Bytes());
            const auto pb = collation::PrefixOfOrderKey(kb.Bytes());
            const int order = collation::CompareOrderKeys(ka.Bytes(), kb.Bytes());
            // A smaller prefix settles the order by itself. Equal prefixes settle nothing, which
            // is why the reverse check allows them and the full keys must then be compared.
            if (pa < pb) {
                EXPECT_LT(order, 0);
            }
            if (order < 0) {
                EXPECT_LE(pa, pb);
            }
        }
    }
}

TEST(TextNumbering, EqualTextsShareTheNumberOfTheFirst) {
    // The argument is the number of different texts expected: "b", "a", "" and "ab" make 4.
    // Numbers run from 0 in order of first appearance, and the empty text gets one like the rest.
    CTextNumbering numbering(4);
    const std::string_view texts[] = {"b", "a", "b", "", "ab", "", "a"};
    std::vector<std::uint32_t> numbers;
    for (std::string_view text : texts)
        numbers.push_back(numbering.Number(text));
    EXPECT_EQ(numbers, std::vector<std::uint32_t>({0, 1, 0, 2, 3, 2, 1}));
    EXPECT_EQ(numbering.Count(), 4u);
    EXPECT_EQ(numbering.Text(3), "ab");
    EXPECT_EQ(numbering.Find("ab"), 3u);
    // Find only looks; an unknown text gives kNone and no new number.
    EXPECT_EQ(numbering.Find("ba"), CTextNumbering::kNone);
}

// Texts of every length up to 40 that differ in one byte anywhere, far more
// of them than expected.
TEST(TextNumbering, TextsDifferingInOneByteGetNumbersOfTheirOwn) {
    CTextNumbering numbering(1);
    // There are 820 pairs of length and position, each with four bytes, so 3280 texts go into a
    // numbering made for one. The zero byte checks that lengths are kept and no text ends early.
    std::vector<std::string> texts;
    for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (char byte : {'x', 'y', '\0', '\xFF'}) {
                std::string text(length, 'a');
                text[at] = byte;
                texts.push_back(text);
            }
    std::vector<std::uint32_t> numbers;
    for (const std::string& text : texts)
        numbers.push_back(numbering.Number(text));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Numbering a text again, after all the others came in, must give back its first number.
        ASSERT_EQ(numbering.Number(texts[i]), numbers[i]) << texts[i];
        ASSERT_EQ(numbering.Find(texts[i]), numbers[i]) << texts[i];
        ASSERT_EQ(numbering.Text(numbers[i]), texts[i]);
    }
    // Equal texts were made more than once; the rest each have their number.
    std::vector<std::string> distinct = texts;
    // std::unique removes only equal neighbours, so the texts are sorted first.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(numbering.Count(), distinct.size());
}

// The index of pointers is made on the first search, whatever came before it.
TEST(PtrList, FindsWhatItHoldsBeforeAndAfterItsIndexIsMade) {
    int a = 0, b = 0, c = 0, d = 0;
    CPtrList<int> list;
    list.AddTail(&a);
    const CPtrList<int>::Node atB = list.AddTail(&b);
    list.AddTail(&c);
    // The search that follows makes the index, which must not pick up the removed node.
    list.RemoveAt(atB); // before any search
    EXPECT_FALSE(list.Contains(&b));
    EXPECT_TRUE(list.Contains(&a));
    EXPECT_EQ(*list.Find(&c), &c);
    // The index exists by now, so AddTail has to enter the new pointer in it.
    list.AddTail(&d); // after the first search
    EXPECT_EQ(*list.Find(&d), &d);
    list.RemoveAt(list.Find(&a));
    EXPECT_FALSE(list.Contains(&a));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(*list.begin(), &c);
    list.RemoveAll();
    // RemoveAll has to empty the index along with the list, and both must take new pointers
    // afterwards.
    EXPECT_FALSE(list.Contains(&c));
    list.AddTail(&c);
    EXPECT_TRUE(list.Contains(&c));
}

// The published test vectors, and input split across the 64-byte blocks, by
// the processor's instructions (where it has them) and by the plain code.
TEST(Sha256, MatchesTheStandardVectors) {
    for (const CSha256::Engine engine : {CSha256::Engine::Fastest, CSha256::Engine::Portable}) {
        EXPECT_EQ(CSha256::HexOf("", engine),
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(CSha256::HexOf("abc", engine),
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(
            CSha256::HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", engine),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        // A million bytes are exactly 15625 blocks of 64, so the padding falls in a block of its
        // own.
        EXPECT_EQ(CSha256::HexOf(std::string(1000000, 'a'), engine),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
}

TEST(Sha256, InstructionsAndPlainCodeAgreeAtEveryLength) {
    std::string bytes;
    // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat after a few steps.
    std::uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1103515245 + 12345;
        bytes += static_cast<char>(x >> 24);
    }
    // Runs from the empty text to all 1000 bytes, so every possible remainder of a 64-byte block
    // is met many times.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string_view part = std::string_view(bytes).substr(0, length);
        ASSERT_EQ(CSha256::HexOf(part, CSha256::Engine::Fastest),
                  CSha256::HexOf(part, CSha256::Engine::Portable))
            << length;
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>(i * 7);
    // The cuts sit around the block size: 55 bytes are the most that fit one block with their
    // padding (55 + 1 + 8 = 64), 64 fills a block, 65 goes one over, and 200 leaves 8 bytes after
    // three blocks.
    for (std::size_t cut :
         {std::size_t{1}, std::size_t{55}, std::size_t{64}, std::size_t{65}, std::size_t{200}}) {
        CSha256 hash;
        hash.Add(std::string_view(text).substr(0, cut));
        hash.Add(std::string_view(text).substr(cut));
        const auto digest = hash.Finish();
        CSha256 whole;
        whole.Add(text);
        EXPECT_EQ(digest, whole.Finish()) << cut;
    }
}
