#pragma once
// The recent-file list: the most recently opened or saved files first, kept
// in the [Recent File List] section of the program's settings file.
#include "Strings.h"

#include <QString>

#include <cstddef>
#include <vector>

class CRecentFileList {
public:
    // Without a settings path the list is kept only while the program runs.
    CRecentFileList(QString settingsPath, std::size_t nSize);

    // Puts path first, taking it off its old place; the oldest falls off.
    void Add(const CString& path);
    void Remove(std::size_t nIndex);
    std::size_t GetSize() const { return m_files.size(); }
    const CString& operator[](std::size_t nIndex) const { return m_files[nIndex]; }

    void ReadList();
    void WriteList() const;

    // The path as the menu shows it: at most nMaxLength characters, inner
    // folders replaced by "..." when it is longer; the file name always whole.
    static QString AbbreviateName(const QString& path, int nMaxLength);

private:
    QString m_strSettingsPath;
    std::size_t m_nMaxSize;
    std::vector<CString> m_files;
};
