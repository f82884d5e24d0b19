#pragma once
// Registers the .PNX document type with the desktop, at every start: a
// shared-mime-info package and a desktop entry in the user's data folder,
// then the desktop's update tools where they are installed. Every failure is
// silent. The installed package carries the same two files system-wide.
#include <QString>
#include <QStringList>

class CShellRegistration {
public:
    static constexpr const char* kMimeType = "application/x-pnx-document";

    static constexpr const char* kIconName = "zandrel";

    // Writes both files for the program at programPath into dataFolder.
    static void RegisterShellFileTypes(const QString& dataFolder, const QString& programPath);
    // Writes both files below dataFolder (mime/packages, applications);
    // false when one of them could not be written.
    static bool WriteShellFiles(const QString& dataFolder, const QString& programPath);
    // True when programPath is <prefix>/bin/zandrel of a data folder
    // <prefix>/share among dataFolders that holds both files: the
    // installed program, which needs no per-user copy.
    static bool IsRegisteredByInstall(const QStringList& dataFolders, const QString& programPath);

    static QString MimePackage();
    static QString DesktopEntry(const QString& programPath);
    // The Exec value that starts programPath with a file's path as its one
    // argument, quoted and escaped as desktop entries require.
    static QString ExecLine(const QString& programPath);

private:
    static QString MimePackagePath(const QString& dataFolder);
    static QString DesktopEntryPath(const QString& dataFolder);
    static bool WriteFile(const QString& path, const QString& text);
    static void RunTool(const QString& tool, const QString& folder);
};
