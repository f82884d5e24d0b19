#pragma once
// Registers the .PNX document type with the desktop, at every start: a
// shared-mime-info package and a desktop entry in the user's data folder,
// then the desktop's update tools where they are installed. Every failure is
// silent.
#include <QString>

class CShellRegistration {
public:
    static constexpr const char* kMimeType = "application/x-pnx-document";

    // Writes both files for the program at programPath into dataFolder.
    static void RegisterShellFileTypes(const QString& dataFolder, const QString& programPath);

    static QString MimePackage();
    static QString DesktopEntry(const QString& programPath);
    // The Exec value that starts programPath with a file's path as its one
    // argument, quoted and escaped as desktop entries require.
    static QString ExecLine(const QString& programPath);

private:
    static bool WriteFile(const QString& path, const QString& text);
    static void RunTool(const QString& tool, const QString& folder);
};
