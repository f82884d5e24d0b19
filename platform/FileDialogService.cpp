/*
 * Turns a request for an Open or Save dialog into chosen paths, through a real Qt dialog or from
 * queued answers. The two entry points lean on each other in opposite directions: the Qt class
 * does its work in Choose and lets Run take the first path, while the base and scripted Choose
 * build on Run. The static extension helpers serve both classes, so a scripted save gets its
 * extension by the same per-filter rule as the Qt dialog. A cancelled dialog is an empty optional
 * all the way through.
 */
#include "FileDialogService.h"

#include "Text.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

template <> std::unique_ptr<CFileDialogService> CService<CFileDialogService>::MakeDefault() {
    return std::make_unique<CQtFileDialogs>();
}

CString CFileDialogService::WithDefaultExtension(const CString& path, const CString& ext) {
    if (ext.empty())
        return path;
    // Only the part after the last slash counts, so a dot in a folder name doesn't pass for an
    // extension: "a.b/list" with "txt" becomes "a.b/list.txt". A name that begins or ends with a
    // dot stays as it is.
    const auto slash = path.rfind('/');
    const auto name = slash == CString::npos ? path : path.substr(slash + 1);
    if (name.find('.') != CString::npos)
        return path;
    return path + (ext.front() == '.' ? ext : "." + ext);
}

CString CFileDialogService::DefaultExtension(const CFileDialogRequest& request,
                                             std::size_t filter) {
    // Filter 0 is the request's own, so filter n is moreFilters[n - 1]. A number past the end also
    // falls back to the request's default.
    if (filter == 0 || filter > request.moreFilters.size())
        return request.strDefaultExt;
    const CString& patterns = request.moreFilters[filter - 1].strPattern;
    const CString first = patterns.substr(0, patterns.find(' '));
    // Only a literal extension can be appended to a name. "*.vcf *.csv" gives "vcf", but "*.*" and
    // "*" give an empty string, which adds nothing.
    const bool plain = first.size() > 2 && first.compare(0, 2, "*.") == 0 &&
                       first.find_first_of("*?", 2) == CString::npos;
    return plain ? first.substr(2) : CString();
}

// Calls Run, so a subclass whose Run calls Choose must override Choose too, or the two recurse
// without end.
std::optional<CFileChoice> CFileDialogService::Choose(const CFileDialogRequest& request) {
    const std::optional<CString> path = Run(request);
    if (!path)
        return std::nullopt;
    return CFileChoice{{*path}, 0};
}

namespace {

// "Text Files (*.txt *.TXT)": the file system is case-sensitive here, so
// both spellings are offered.
QString NameFilter(const CString& name, const CString& patterns) {
    QStringList spelled;
    for (const QString& pattern : ToQString(patterns).split(' ', Qt::SkipEmptyParts)) {
        spelled << pattern;
        if (pattern.startsWith("*.") && pattern.toUpper() != pattern)
            spelled << pattern.toUpper();
    }
    return ToQString(name) + " (" + spelled.join(' ') + ")";
}

} // namespace

std::optional<CString> CQtFileDialogs::Run(const CFileDialogRequest& request) {
    const std::optional<CFileChoice> choice = Choose(request);
    if (!choice)
        return std::nullopt;
    // Choose returns a value only with at least one path, so front() is valid here.
    return choice->paths.front();
}

std::optional<CFileChoice> CQtFileDialogs::Choose(const CFileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(request.strTitle));
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(!request.bOpen           ? QFileDialog::AnyFile
                       : request.bMultipleFiles ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
    std::vector<CFileFilter> filters{{request.strFilterName, request.strFilterPattern}};
    filters.insert(filters.end(), request.moreFilters.begin(), request.moreFilters.end());
    QStringList names;
    for (const CFileFilter& filter : filters)
        names << NameFilter(filter.strName, filter.strPattern);
    // The order of names is the numbering of the filters: the index of a line in it is the nFilter
    // reported and the number DefaultExtension takes.
    dialog.setNameFilters(names);
    if (!request.bOverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString ext = ToQString(request.strDefaultExt);
    if (ext.startsWith('.'))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    // A name typed without extension takes the chosen filter's.
    if (!request.moreFilters.empty())
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &names, &request](const QString& name) {
                             // A line not found gives -1, which the cast turns into a huge number,
                             // and DefaultExtension answers that with the request's default.
                             const auto index = static_cast<std::size_t>(names.indexOf(name));
                             QString suffix = ToQString(DefaultExtension(request, index));
                             if (suffix.startsWith('.'))
                                 suffix.remove(0, 1);
                             dialog.setDefaultSuffix(suffix);
                         });
    if (!request.strInitialName.empty())
        dialog.selectFile(ToQString(request.strInitialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    CFileChoice choice;
    for (const QString& file : dialog.selectedFiles())
        choice.paths.push_back(FromQStringPath(file));
    // A selected filter that isn't in the list counts as the first, since -1 is raised to 0.
    choice.nFilter = static_cast<std::size_t>(
        std::max(0, static_cast<int>(names.indexOf(dialog.selectedNameFilter()))));
    return choice;
}

std::optional<CFileChoice> CScriptedFileDialogs::Choose(const CFileDialogRequest& request) {
    std::size_t filter = 0;
    // The queued filter is used up even if the dialog is then cancelled, so filters and file names
    // stay in step call by call.
    if (!m_filters.empty()) {
        filter = m_filters.front();
        m_filters.pop_front();
    }
    // Run knows nothing of filters, so it gets a copy whose default extension is already that of
    // the chosen filter.
    CFileDialogRequest shown = request;
    shown.strDefaultExt = DefaultExtension(request, filter);
    const std::optional<CString> names = Run(shown);
    // Run has recorded the altered copy; this puts back the request as the caller made it.
    m_last = request;
    if (!names)
        return std::nullopt;
    CFileChoice choice{{}, filter};
    std::size_t start = 0;
    // "a\nb" has size 3: the first pass takes "a" and moves start to 2, the second takes "b" up to
    // the end and moves start to 4, which stops the loop. The <= makes a trailing separator yield
    // a last, empty path.
    while (start <= names->size()) {
        const std::size_t end = std::min(names->find('\n', start), names->size());
        choice.paths.push_back(names->substr(start, end - start));
        start = end + 1;
    }
    return choice;
}

std::optional<CString> CScriptedFileDialogs::Run(const CFileDialogRequest& request) {
    // Counted and recorded before the queue is looked at, so cancelled runs show up as well. An
    // exhausted queue cancels just as an empty name does.
    ++m_runs;
    m_last = request;
    if (m_names.empty())
        return std::nullopt;
    CString name = m_names.front();
    m_names.pop_front();
    if (name.empty())
        return std::nullopt;
    if (!request.bOpen)
        name = WithDefaultExtension(name, request.strDefaultExt);
    return name;
}
