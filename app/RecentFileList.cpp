/*
 * Keeps the paths in memory, newest first, and copies them to and from the numbered keys of one
 * INI section. Adding and removing change memory alone, so a caller who wants a change to last
 * calls WriteList afterwards. Shortening a path for display uses nothing of the list.
 */
#include "RecentFileList.h"

#include "Text.h"

#include <QSettings>

#include <algorithm>

namespace {
constexpr const char* kSection = "Recent File List";

QString EntryKey(std::size_t nIndex) {
    return QStringLiteral("File%1").arg(nIndex + 1);
}
} // namespace

CRecentFileList::CRecentFileList(QString settingsPath, std::size_t nSize)
    : m_strSettingsPath(std::move(settingsPath)), m_nMaxSize(nSize) {}

void CRecentFileList::Add(const CString& path) {
    std::erase(m_files, path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > m_nMaxSize)
        m_files.resize(m_nMaxSize);
}

void CRecentFileList::Remove(std::size_t nIndex) {
    if (nIndex < m_files.size())
        m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(nIndex));
}

void CRecentFileList::ReadList() {
    if (m_strSettingsPath.isEmpty())
        return;
    QSettings settings(m_strSettingsPath, QSettings::IniFormat);
    settings.beginGroup(kSection);
    m_files.clear();
    for (std::size_t i = 0; i < m_nMaxSize; ++i) {
        const QString path = settings.value(EntryKey(i)).toString();
        // Empty entries and repeats are skipped without leaving a gap, so an entry's index may be
        // lower than its key's number.
        if (!path.isEmpty() &&
            std::find(m_files.begin(), m_files.end(), FromQStringPath(path)) == m_files.end())
            m_files.push_back(FromQStringPath(path));
    }
}

void CRecentFileList::WriteList() const {
    if (m_strSettingsPath.isEmpty())
        return;
    QSettings settings(m_strSettingsPath, QSettings::IniFormat);
    settings.beginGroup(kSection);
    for (std::size_t i = 0; i < m_nMaxSize; ++i) {
        // Keys past the end are removed, or entries of a longer list stored earlier would return
        // at the next ReadList.
        if (i < m_files.size())
            settings.setValue(EntryKey(i), ToQStringPath(m_files[i]));
        else
            settings.remove(EntryKey(i));
    }
}

QString CRecentFileList::AbbreviateName(const QString& path, int nMaxLength) {
    if (path.size() <= nMaxLength)
        return path;
    const QStringList parts = path.split('/');
    const QString& name = parts.back();
    // "/first/.../last/name": the first folder, then as many of the last ones as fit.
    const QString head = path.startsWith('/') && parts.size() > 2 ? "/" + parts[1] : parts.front();
    QString tail = "/" + name;
    // With "/home/user/docs/work/a.txt" and a limit of 22, "/work" fits (5 + 4 + 11 = 20) and
    // "/docs" does not (25), which gives "/home/.../work/a.txt". The 4 is the length of "/...".
    for (qsizetype i = parts.size() - 2; i > 1; --i) {
        const QString longer = "/" + parts[i] + tail;
        if (head.size() + 4 + longer.size() > nMaxLength)
            break;
        tail = longer;
    }
    const QString abbreviated = head + "/..." + tail;
    return abbreviated.size() <= nMaxLength ? abbreviated : name;
}
