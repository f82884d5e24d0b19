// Import and export of contacts as vCard and CSV.
#include "QorView.h"

#include "CodePageFit.h"
#include "ContactExport.h"
#include "ContactImport.h"
#include "ExchangeProgress.h"
#include "FileDialogService.h"
#include "PromptService.h"
#include "Resource.h"
#include "SafeFile.h"
#include "StringTable.h"
#include "Text.h"
#include "ValueLimits.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

#include <array>
#include <new>
#include <system_error>

namespace {

// One file type of the export dialog. A row's position here is also its filter's position there,
// which is how OnFileExport gets from the choice back to the format.
struct ExportType {
    const char* filterName;
    const char* pattern;
    contactexport::Format format;
};

// Both vCard versions share *.vcf, so only the chosen filter tells them apart, not the file's
// extension. Row 0 is the dialog's first filter, and ExportRequest's default extension and initial
// name, both vcf, go with it.
constexpr std::array<ExportType, 3> kExportTypes{{
    {"vCard 3.0", "*.vcf", contactexport::Format::VCard3},
    {"vCard 4.0", "*.vcf", contactexport::Format::VCard4},
    {"CSV, comma-separated", "*.csv", contactexport::Format::Csv},
}};

CFileDialogRequest ImportRequest() {
    CFileDialogRequest request;
    request.bOpen = true;
    request.strTitle = "Import";
    request.strFilterName = "Contact Files";
    request.strFilterPattern = "*.vcf *.vcard *.csv";
    request.moreFilters = {
        {"vCard Files", "*.vcf *.vcard"}, {"CSV Files", "*.csv"}, {"All Files", "*"}};
    request.bMultipleFiles = true;
    return request;
}

CFileDialogRequest ExportRequest(const CString& title) {
    CFileDialogRequest request;
    request.bOpen = false;
    request.strTitle = "Export";
    request.strFilterName = kExportTypes[0].filterName;
    request.strFilterPattern = kExportTypes[0].pattern;
    // Starts at 1 because row 0 is already the main filter. The rest follow in table order,
    // keeping filter and row numbers equal.
    for (std::size_t i = 1; i < kExportTypes.size(); ++i)
        request.moreFilters.push_back({kExportTypes[i].filterName, kExportTypes[i].pattern});
    request.strDefaultExt = "vcf";
    // A title "friends" gives "friends.vcf"; an empty one gives "contacts.vcf".
    request.strInitialName = (title.empty() ? CString("contacts") : title) + ".vcf";
    request.bOverwritePrompt = true;
    return request;
}

// Unicode text for a message box: what the code page lacks is transliterated.
CString MessageText(const QString& text) {
    return FromQString(codepage::Fit(text));
}

CString Quoted(const CString& path) {
    return "\"" + FromSystemText(path) + "\"";
}

// The document's title without its extension, for the export's file name.
CString BaseTitle(const CString& path) {
    // Only the last extension goes: "team.2.dat" becomes "team.2". An empty path stays empty, and
    // ExportRequest then puts its own name in.
    return path.empty() ? CString()
                        : FromQStringPath(QFileInfo(ToQStringPath(path)).completeBaseName());
}

} // namespace

namespace {

// The persons of every file chosen, or nothing after a message saying why (or
// after Cancel in the progress dialog).
std::optional<CImportBatch> ReadFiles(const std::vector<CString>& paths) {
    // Gathers all files before the document is touched. One file that fails drops the whole batch,
    // including the persons of the files read before it.
    CImportBatch batch;
    CExchangeProgress progress(QObject::tr("Importing contacts..."), QObject::tr("The import"));
    for (const CString& path : paths) {
        std::string bytes;
        try {
            bytes = ReadWholeFile(path);
        } catch (const CFileException& e) {
            // Closed first, so that the progress dialog is gone while the message waits for an
            // answer.
            progress.Close();
            AfxMessageBox("Cannot import " + Quoted(path) + ": " + e.what() + ".");
            return std::nullopt;
        }
        // The persons read keep nothing of the bytes: they are read where they lie.
        std::optional<CImportBatch> read = contactimport::Read(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
            std::ref(progress));
        // No result means the user cancelled, so there is no message. A file that cannot be taken
        // comes back with a refusal text instead, handled next.
        if (!read)
            return std::nullopt;
        if (!read->refusal.isEmpty()) {
            progress.Close();
            AfxMessageBox("Cannot import " + Quoted(path) + ". " + MessageText(read->refusal));
            return std::nullopt;
        }
        batch.Append(std::move(*read), QFileInfo(ToQStringPath(path)).fileName());
    }
    return batch;
}

// Nothing when cancelled; the file is then not committed.
std::optional<contactexport::Result> ExportWithProgress(const CQorDoc& doc,
                                                        contactexport::Format format,
                                                        CSafeFileWriter& file,
                                                        CDocumentCards& cards) {
    // Lives until the export returns. It is passed by std::ref, so the exporter reports to this
    // very dialog and not to a copy. The pieces go to the file as they are made, and committing is
    // left to the caller.
    CExchangeProgress progress(QObject::tr("Exporting contacts..."), QObject::tr("The export"));
    return contactexport::ExportTo(
        doc.m_personList, format,
        [&file](QByteArrayView piece) {
            file.Write(piece.data(), static_cast<std::size_t>(piece.size()));
        },
        std::ref(progress), contactexport::UidsIn(cards), contactexport::KeptCardsIn(cards),
        contactexport::GroupCardsIn(cards, doc));
}

} // namespace

namespace {

// Whether a failure to start a thread is the system's lack of memory.
bool IsShortage(const std::system_error& e) {
    // std::thread reports that it could not start with resource_unavailable_try_again, which does
    // not sound like a shortage but is one. Comparing with std::errc matches the system's own
    // codes by meaning.
    return e.code() == std::errc::resource_unavailable_try_again ||
           e.code() == std::errc::not_enough_memory;
}

CString QuotedList(const std::vector<CString>& paths) {
    CString text;
    for (const CString& path : paths)
        text += (text.empty() ? "" : ", ") + Quoted(path);
    return text;
}

// Adds the batch to the document whole, or not at all.
contactimport::AddResult AddWhole(CImportBatch& batch, CQorDoc& document,
                                  const CDocumentCards& cards) {
    // The sizes before the import are the mark to return to. New persons and groups stand at the
    // ends of their lists, so cutting back to these sizes removes just them. With 10 persons
    // before and 4 added when memory runs out, the loop runs 4 times and stops at 10.
    const std::size_t persons = document.m_personList.GetCount();
    const std::size_t groups = document.m_groupList.size();
    try {
        return contactimport::Add(batch, document,
                                  [&cards](const CPerson& person) { return cards.UidOf(person); });
    } catch (const std::bad_alloc&) {
        // The list holds plain pointers, so each person taken off has to be deleted as well.
        while (document.m_personList.GetCount() > persons)
            delete document.m_personList.RemoveTail();
        document.m_groupList.resize(groups);
        // Passed on so that OnFileImport shows its message. It also skips the steps after AddWhole
        // in ImportFiles: no cards are kept and the document is not marked as modified.
        throw;
    }
}

} // namespace

void CQorView::OnFileImport() {
    const std::optional<CFileChoice> choice =
        CFileDialogService::Instance().Choose(ImportRequest());
    if (!choice)
        return;
    // Success returns from inside the try. A std::bad_alloc, or a system error that IsShortage
    // accepts, falls out of the handlers to the shared message below; another system error gets
    // its own text and returns.
    try {
        ImportFiles(choice->paths);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error& e) {
        if (!IsShortage(e)) {
            AfxMessageBox("Cannot import " + QuotedList(choice->paths) + ": " + e.what() + ".");
            return;
        }
    }
    CString text = res::LoadString(IDS_NO_MEMORY_TO_IMPORT);
    // The resource string has to contain %1: replace throws when find has come back without a
    // position.
    text.replace(text.find("%1"), 2, QuotedList(choice->paths));
    AfxMessageBox(text);
}

void CQorView::ImportFiles(const std::vector<CString>& paths) {
    std::optional<CImportBatch> batch = ReadFiles(paths);
    if (!batch)
        return;
    // A batch without persons still goes on when it brings group cards.
    if (batch->persons.empty() && batch->groupCards.empty()) {
        AfxMessageBox("There is nobody to import.\n\n" +
                      MessageText(contactimport::Summary(*batch, {})));
        return;
    }
    // Asked before anything changes, so a refusal needs no undoing.
    if (const QString why = contactimport::WhyNotAdded(*batch, *m_pDocument); !why.isEmpty()) {
        AfxMessageBox("Cannot import: " + MessageText(why));
        return;
    }
    UpdateData(true);
    // Taken before AddWhole, which gets the batch as non-const and may alter it. The cards are
    // kept only after the persons are in the document.
    const QString leftOut = contactimport::LeftOutWarning(*batch);
    const contactimport::AddResult added = AddWhole(*batch, *m_pDocument, m_cards);
    contactimport::KeepCards(*batch, m_cards);
    m_pDocument->SetModifiedFlag(true);
    OnUpdate();
    const QString summary = contactimport::Summary(*batch, added);
    if (leftOut.isEmpty())
        AfxMessageBox(MessageText(summary));
    else
        AfxMessageBox(MessageText(leftOut + QStringLiteral("\n\n") + summary),
                      MB_OK | MB_ICONWARNING);
    ShowKeptCards();
}

void CQorView::ShowKeptCards() {
    // With a store, even a count of 0 is shown, as "0 persons carry kept cards."; without one, 0
    // shows nothing.
    const int count = m_cards.PersonsWithCards();
    if (count == 0 && !m_cards.HasStore())
        return;
    const CString text = count == 1 ? CString("1 person carries a kept card.")
                                    : std::to_string(count) + " persons carry kept cards.";
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(ToQString(text));
}

void CQorView::OnFileExport() {
    const std::optional<CFileChoice> choice =
        CFileDialogService::Instance().Choose(ExportRequest(BaseTitle(m_pDocument->GetPathName())));
    if (!choice || choice->paths.empty())
        return;
    // Clamped to the last row, so a filter number of 5 would pick row 2, CSV, and not read past
    // the table.
    const ExportType& type = kExportTypes[std::min(choice->nFilter, kExportTypes.size() - 1)];
    const CString& path = choice->paths.front();
    std::optional<contactexport::Result> result;
    try {
        CSafeFileWriter file(path);
        result = ExportWithProgress(*m_pDocument, type.format, file, m_cards);
        if (!result)
            return;
        // Reached only with a complete result; a cancelled export has returned before it. It
        // stands inside the try so that a failure here gets the same message as a failed write.
        file.Commit();
    } catch (const CFileException& e) {
        AfxMessageBox("Cannot write " + Quoted(path) + ": " + e.what() + ".");
        return;
    }
    CString leftOut;
    // Each part brings its own leading "; ", so the parts can follow the path in any combination:
    // 12 persons exported to "a.vcf"; 1 person with an empty name left out.
    if (result->leftOut > 0)
        leftOut += "; " + std::to_string(result->leftOut) +
                   (result->leftOut == 1 ? " person" : " persons") + " with an empty name left out";
    if (result->overlong > 0)
        leftOut += "; " + std::to_string(result->overlong) +
                   (result->overlong == 1 ? " person" : " persons") + " with a value longer than " +
                   MessageText(QString::fromStdString(valuelimits::MaxValueText())) +
                   " left out, as no import could read them back";
    // An export that left nobody out ends without this message. Only overlong values raise the
    // warning icon; empty names alone do not.
    if (!leftOut.empty())
        AfxMessageBox(std::to_string(result->exported) + " persons exported to " + Quoted(path) +
                          leftOut + ".",
                      result->overlong > 0 ? MB_OK | MB_ICONWARNING : MB_OK);
    // Runs only once the file is committed, as the failure and cancel paths have returned by now.
    // An empty text means there is nothing to report.
    if (const std::string problem = m_cards.AfterExport(*m_pDocument, m_pDocument->GetPathName());
        !problem.empty())
        AfxMessageBox(FromSystemText(problem));
}
