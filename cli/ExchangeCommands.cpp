// pnx export and import: contacts as vCard and CSV.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "ContactExport.h"
#include "ContactImport.h"
#include "DocumentCards.h"
#include "ExportCommand.h"
#include "InputBytes.h"
#include "KeptUntilExit.h"
#include "SafeFile.h"

#include <iostream>
#include <new>
#include <system_error>

namespace {

std::string FromUnicode(const QString& text) {
    return text.toStdString();
}

// The message is built before OptionValue moves i, so it names the option and not what follows it.
std::string Value(const std::vector<std::string>& args, std::size_t& i) {
    return OptionValue(args, i, args[i] + " needs a value");
}

// After parsing, inputs is not empty and exactly one of newDocument and intoDocument is set.
// Import relies on this to tell a new document from an existing one.
struct ImportArguments {
    std::vector<std::string> inputs;
    std::string newDocument;
    std::string intoDocument;
    bool strict = false;
    bool keepGoing = false;
};

ImportArguments ParseImportArguments(const std::vector<std::string>& args) {
    ImportArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o")
            parsed.newDocument = Value(args, i);
        else if (args[i] == "--into")
            parsed.intoDocument = Value(args, i);
        else if (args[i] == "--strict")
            parsed.strict = true;
        else if (args[i] == "--keep-going")
            parsed.keepGoing = true;
        else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-")
            throw CUsageError("unknown option '" + args[i] + "'");
        else if (!args[i].empty())
            parsed.inputs.push_back(args[i]);
    }
    if (parsed.inputs.empty())
        throw CUsageError("expects at least one INPUT file");
    // Equal emptiness means both targets or neither, and either case is refused.
    if (parsed.newDocument.empty() == parsed.intoDocument.empty())
        throw CUsageError("expects either -o NEW.pnx or --into DOC.pnx");
    return parsed;
}

} // namespace

int RunExport(const std::vector<std::string>& args) {
    const personsexport::KeptCardWriting converting = contactexport::Converting();
    return RunExportWriting(args, &converting);
}

namespace {

// Whether a failure to start a thread is the system's lack of memory.
bool IsShortage(const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again ||
           e.code() == std::errc::not_enough_memory;
}

std::string QuotedList(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "\"" : ", \"") + path + "\"";
    return text;
}

int Import(const ImportArguments& parsed);

} // namespace

int RunImport(const std::vector<std::string>& args) {
    const ImportArguments parsed = ParseImportArguments(args);
    // The output is committed last: whatever fails before, nothing is written.
    try {
        // Running out of memory, directly or when a thread cannot start, drops out of the handlers
        // to the message below. Another system_error becomes a CWriteError, and other exceptions,
        // such as CUsageError, pass on to the runner.
        return Import(parsed);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error& e) {
        if (!IsShortage(e))
            throw CWriteError(std::string("cannot import: ") + e.what());
    }
    std::cerr << "pnx import: Not enough memory to import " << QuotedList(parsed.inputs)
              << "; nothing was written.\n";
    return 1;
}

namespace {

// Gathers all inputs into one batch first, then locks and loads the document, adds the batch and
// writes. A bad input thus ends the command before the document is touched. Problems found in the
// contacts are printed here and return 1; failures to read or write are thrown.
int Import(const ImportArguments& parsed) {
    CImportBatch batch;
    for (const std::string& input : parsed.inputs) {
        // fromRawData makes no copy, so this object must stay alive until Read has finished with
        // the bytes.
        const CInputBytes file(input);
        const std::string_view bytes = file.View();
        // The persons read keep nothing of the bytes.
        CImportBatch read = *contactimport::Read(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!read.refusal.isEmpty()) {
            std::cerr << "pnx import: \"" << input << "\": " << FromUnicode(read.refusal) << "\n";
            return 1;
        }
        // Strict stops at the first input with a problem and names one entry, a skipped one before
        // a mended one. The condition ensures that the list front() is called on is not empty.
        if (parsed.strict && (!read.skipped.isEmpty() || !read.mended.isEmpty())) {
            const QString& first =
                read.skipped.isEmpty() ? read.mended.front() : read.skipped.front();
            std::cerr << "pnx import: \"" << input << "\", " << FromUnicode(first)
                      << " (--strict)\n";
            return 1;
        }
        // The same test for characters that do not fit the document's code page, again with at
        // least one of the two lists filled.
        if (parsed.strict && (!read.transliterated.empty() || !read.notStored.empty())) {
            const CTransliteratedField& first =
                read.transliterated.empty() ? read.notStored.front() : read.transliterated.front();
            std::cerr << "pnx import: \"" << input << "\", " << FromUnicode(first.entry) << ": the "
                      << FromUnicode(first.field)
                      << " field has characters Windows-1252 lacks (--strict)\n";
            return 1;
        }
        // The result is moved into the batch here, so the checks on read have to come before this
        // line.
        batch.Append(std::move(read), QString::fromLocal8Bit(input));
    }
    if (batch.persons.empty() && batch.groupCards.empty()) {
        std::cerr << "pnx import: nothing to import\n"
                  << FromUnicode(contactimport::Summary(batch, {})) << "\n";
        return 1;
    }
    const QString leftOut = contactimport::LeftOutWarning(batch);
    // Leaving contacts out needs consent: without --keep-going the command ends before a document
    // is locked or loaded.
    if (!leftOut.isEmpty() && !parsed.keepGoing) {
        std::cerr << "pnx import: " << FromUnicode(leftOut)
                  << " Nothing was written; --keep-going imports the rest.\n"
                  << FromUnicode(contactimport::Summary(batch, {})) << "\n";
        return 1;
    }
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    const bool into = !parsed.intoDocument.empty();
    // The lock lives until the function returns, so it covers the read, the commit and the saving
    // of the cards.
    const CDocumentLock lock = LockDocument(into ? parsed.intoDocument : parsed.newDocument);
    CDocumentCards cards;
    if (into) {
        cards.ReadAhead(parsed.intoDocument);
        LoadDocument(parsed.intoDocument, doc);
        // Trouble with the kept cards is reported and the import goes on, unlike a damaged
        // document, which throws from LoadDocument.
        ReportCards("import", cards.AfterOpen(doc, parsed.intoDocument));
    }
    // Asked of the whole batch while the document is unchanged, so a refusal leaves no contacts
    // half added.
    if (const QString why = contactimport::WhyNotAdded(batch, doc); !why.isEmpty()) {
        std::cerr << "pnx import: " << FromUnicode(why) << "\n";
        return 1;
    }
    // Add asks the cards for the UID of a person through this callback, which is why the cards are
    // opened before it runs.
    const contactimport::AddResult added = contactimport::Add(
        batch, doc, [&cards](const CPerson& person) { return cards.UidOf(person); });
    const std::string& written = into ? parsed.intoDocument : parsed.newDocument;
    // A document written to standard output has no store beside it.
    if (written != "-")
        contactimport::KeepCards(batch, cards);
    CCommandOutput output(written);
    {
        // The inner block ends the archive's life before Commit, so it cannot write to an output
        // that is already committed.
        CArchive ar(output);
        doc.Serialize(ar);
        ar.Flush();
    }
    output.Commit();
    // The card store follows the committed document: if Commit throws, the store is not saved for
    // contents that were not written.
    if (written != "-")
        ReportCards("import", cards.AfterSave(doc, written));
    // With contacts left out, this point is reached under --keep-going alone, and the warning is
    // repeated without the refusal.
    if (!leftOut.isEmpty())
        std::cerr << "pnx import: " << FromUnicode(leftOut) << "\n";
    std::cerr << FromUnicode(contactimport::Summary(batch, added)) << "\n";
    if (cards.HasStore())
        std::cerr << cards.PersonsWithCards()
                  << (cards.PersonsWithCards() == 1 ? " person carries a kept card\n"
                                                    : " persons carry kept cards\n");
    return 0;
}

} // namespace
