/*
 * Copies characters that have a Windows-1252 byte and sends the runs between them through ICU,
 * then replaces whatever still has no byte. So what Fit returns passes Holds. Both work on code
 * points, not UTF-16 units, so a surrogate pair is judged as one character.
 */
#include "CodePageFit.h"

#include "Cp1252.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QList>

#include <memory>

namespace codepage {
namespace {

bool HasByte(char32_t codePoint) {
    return cp1252::FromUnicode(codePoint).has_value();
}

// One transliterator per thread: ICU's are not meant to be shared while used.
const icu::Transliterator* ToLatin() {
    // Runs once per thread. If ICU cannot create the transliterator, the null is kept and not
    // tried again.
    thread_local const std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return instance.get();
}

QString KeepHeld(const QString& text) {
    QString result;
    for (uint c : text.toUcs4()) {
        const auto codePoint = static_cast<char32_t>(c);
        result += HasByte(codePoint) ? QString::fromUcs4(&codePoint, 1) : QStringLiteral("?");
    }
    return result;
}

QString Transliterate(const QString& run) {
    icu::UnicodeString text(reinterpret_cast<const UChar*>(run.utf16()),
                            static_cast<int32_t>(run.size()));
    // Edits text in place and may change its length. Without a transliterator the run stays as it
    // was, and KeepHeld makes each character a question mark.
    if (const icu::Transliterator* latin = ToLatin())
        latin->transliterate(text);
    return KeepHeld(QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()));
}

} // namespace

bool Holds(const QString& text) {
    for (char32_t c : text.toUcs4())
        if (!HasByte(c))
            return false;
    return true;
}

QString Fit(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    QString result;
    result.reserve(text.size());
    QString run;
    for (uint c : codePoints) {
        const auto codePoint = static_cast<char32_t>(c);
        if (HasByte(codePoint)) {
            if (!run.isEmpty()) {
                result += Transliterate(run);
                run.clear();
            }
            result += QString::fromUcs4(&codePoint, 1);
        } else {
            run += QString::fromUcs4(&codePoint, 1);
        }
    }
    // A run at the end has no held character after it to flush it, like the last letter of "Łódź".
    if (!run.isEmpty())
        result += Transliterate(run);
    return result;
}

} // namespace codepage
