#include "FileDialogService.h"

#include "Text.h"

#include <QApplication>
#include <QFileDialog>

template <> std::unique_ptr<CFileDialogService> CService<CFileDialogService>::MakeDefault() {
    return std::make_unique<CQtFileDialogs>();
}

CString CFileDialogService::WithDefaultExtension(const CString& path, const CString& ext) {
    if (ext.empty())
        return path;
    const auto slash = path.rfind('/');
    const auto name = slash == CString::npos ? path : path.substr(slash + 1);
    if (name.find('.') != CString::npos)
        return path;
    return path + (ext.front() == '.' ? ext : "." + ext);
}

std::optional<CString> CQtFileDialogs::Run(const CFileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(request.strTitle));
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString pattern = ToQString(request.strFilterPattern);
    // The file system is case-sensitive here: offer both spellings.
    if (pattern.startsWith("*."))
        pattern += " " + pattern.toUpper();
    dialog.setNameFilter(ToQString(request.strFilterName) + " (" + pattern + ")");
    if (!request.bOverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString ext = ToQString(request.strDefaultExt);
    if (ext.startsWith('.'))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (!request.strInitialName.empty())
        dialog.selectFile(ToQString(request.strInitialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQStringPath(dialog.selectedFiles().front());
}

std::optional<CString> CScriptedFileDialogs::Run(const CFileDialogRequest& request) {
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
