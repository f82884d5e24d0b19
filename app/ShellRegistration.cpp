/*
 * Builds a MIME package and a desktop entry as text and writes them to fixed places below a data
 * folder. Both texts use the same MIME type, which is what ties the file type to the program.
 * RegisterShellFileTypes also starts the desktop's database tools, WriteShellFiles only writes and
 * reports, and IsRegisteredByInstall looks for the same two files beside an installed program.
 */
#include "ShellRegistration.h"

#include "QorDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString DocString(CQorDoc::DocStringField field) {
    return QString::fromStdString(CQorDoc::GetDocString(field));
}

// Both spellings of the filter extension.
QStringList Globs() {
    const QString ext = DocString(CQorDoc::filterExt);
    // File name patterns can be case-sensitive, so an extension ".PNX" gives "*.pnx" and "*.PNX";
    // a mixed spelling is not listed.
    return {"*" + ext.toLower(), "*" + ext.toUpper()};
}

} // namespace

QString CShellRegistration::MimePackagePath(const QString& dataFolder) {
    return dataFolder + "/mime/packages/zandrel-pnx.xml";
}

QString CShellRegistration::DesktopEntryPath(const QString& dataFolder) {
    return dataFolder + "/applications/zandrel.desktop";
}

void CShellRegistration::RegisterShellFileTypes(const QString& dataFolder,
                                                const QString& programPath) {
    // The two files are independent: if one cannot be written, only its own tool is skipped.
    if (WriteFile(MimePackagePath(dataFolder), MimePackage()))
        RunTool("update-mime-database", dataFolder + "/mime");
    if (WriteFile(DesktopEntryPath(dataFolder), DesktopEntry(programPath)))
        RunTool("update-desktop-database", dataFolder + "/applications");
}

bool CShellRegistration::WriteShellFiles(const QString& dataFolder, const QString& programPath) {
    // The first result is kept and tested last, so the desktop entry is attempted even when the
    // MIME package failed.
    const bool mime = WriteFile(MimePackagePath(dataFolder), MimePackage());
    return WriteFile(DesktopEntryPath(dataFolder), DesktopEntry(programPath)) && mime;
}

bool CShellRegistration::IsRegisteredByInstall(const QStringList& dataFolders,
                                               const QString& programPath) {
    const QString program = QFileInfo(programPath).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. Without this test a missing
    // program would equal a missing installed one.
    return !program.isEmpty() &&
           std::any_of(dataFolders.begin(), dataFolders.end(), [&program](const QString& folder) {
               // For the folder "/usr/share" this is "/usr/share/../bin/zandrel", which resolves
               // to "/usr/bin/zandrel"; links are resolved on both sides before they are compared.
               const QFileInfo installed(folder + "/../bin/zandrel");
               return installed.canonicalFilePath() == program &&
                      QFileInfo::exists(MimePackagePath(folder)) &&
                      QFileInfo::exists(DesktopEntryPath(folder));
           });
}

QString CShellRegistration::MimePackage() {
    QString globs;
    for (const QString& glob : Globs())
        globs += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(glob);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                          "shared-mime-info\">\n"
                          "  <!-- The file type %1 -->\n"
                          "  <mime-type type=\"%2\">\n"
                          "    <comment>%3</comment>\n"
                          "%4"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(DocString(CQorDoc::regFileTypeId), kMimeType, DocString(CQorDoc::regFileTypeName),
             globs);
}

QString CShellRegistration::DesktopEntry(const QString& programPath) {
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a "%3" inside the program's path would be taken for a marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "GenericName=Contact List\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Office;ContactManagement;\n"
                          "MimeType=%4;\n")
        .arg(DocString(CQorDoc::windowTitle), ExecLine(programPath), kIconName, kMimeType);
}

// The order matters: quoting, then percent signs, then the key file's escapes. The path "/opt/my
// $app/x" is first quoted as "/opt/my \$app/x", and then its backslash is doubled, so the value
// reads "/opt/my \\$app/x" %f. Backslashes are doubled before line breaks and tabs are replaced,
// or the backslashes those add would be doubled too.
QString CShellRegistration::ExecLine(const QString& programPath) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString program = programPath;
    if (std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (QChar c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        program = '"' + quoted + '"';
    }
    // A single percent sign would start a field code such as the %f added below.
    program.replace('%', "%%");
    // The key file's own escapes come on top of the quoting.
    program.replace('\\', "\\\\").replace('\n', "\\n").replace('\t', "\\t").replace('\r', "\\r");
    return program + " %f";
}

bool CShellRegistration::WriteFile(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves the
    // earlier file as it was. commit also reports a failed write, which is why the result of write
    // is not tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

void CShellRegistration::RunTool(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    // The tool is started detached with its output dropped; nothing waits for it or learns its
    // result.
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}
