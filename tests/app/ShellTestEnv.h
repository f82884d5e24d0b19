#pragma once
// What every shell test starts from: fresh configuration, data, runtime and
// socket folders, a PATH folder of its own for the desktop's update tools,
// scripted prompts and file dialogs, and small .PNX files made on demand.
#include "FileDialogService.h"
#include "PromptService.h"
#include "QorApp.h"
#include "QorDoc.h"
#include "SingleDocTemplate.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ShellTestEnv {
public:
    ShellTestEnv() : m_dir(BaseTemp() + "/zandrel-test-XXXXXX") {
        for (const char* folder : {"config", "data", "run", "bin", "files"})
            QDir(m_dir.path()).mkpath(folder);
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", Path("run").toUtf8());
        qputenv("TMPDIR", Path("run").toUtf8());
        qputenv("PATH", Path("bin").toUtf8());
    }

    QString Root() const { return m_dir.path(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Arguments with '@' standing for the root folder.
    std::vector<CString> Arguments(std::vector<CString> arguments) const {
        for (CString& argument : arguments) {
            const auto at = argument.find('@');
            if (at != CString::npos)
                argument.replace(at, 1, FromQStringPath(Root()));
        }
        return arguments;
    }
    CString File(const QString& name) const { return FromQStringPath(Path("files/" + name)); }
    CScriptedPrompts& Prompts() const { return *m_prompts; }
    CScriptedFileDialogs& Dialogs() const { return *m_dialogs; }
    QStringList PromptTexts() const {
        QStringList texts;
        for (const CString& text : m_prompts->Texts())
            texts << ToQString(text);
        return texts;
    }

    // A document file holding persons of these names.
    static void WriteDocument(const CString& path, const QStringList& names) {
        CQorDoc doc;
        for (const QString& name : names) {
            auto* person = new CPerson;
            person->m_strName = FromQString(name);
            doc.m_personList.AddTail(person);
        }
        if (!doc.SaveDocumentAs(path))
            qFatal("cannot write %s", path.c_str());
    }
    static QStringList Names(const CQorDoc& doc) {
        QStringList names;
        for (const CPerson* person : doc.m_personList)
            names << ToQString(person->m_strName);
        return names;
    }
    static QStringList NamesInFile(const CString& path) {
        CQorDoc doc;
        return doc.OpenDocumentFile(path) ? Names(doc) : QStringList{"<cannot open>"};
    }
    // The message the document gives for a file that fails to open.
    static QString OpenError(const CString& path) {
        CQorDoc doc;
        doc.OpenDocumentFile(path);
        return ToQString(doc.LastError());
    }

private:
    static QString BaseTemp() {
        static const QString base = QDir::tempPath();
        return base;
    }

    QTemporaryDir m_dir;
    CScopedService<CPromptService, CScriptedPrompts> m_prompts;
    CScopedService<CFileDialogService, CScriptedFileDialogs> m_dialogs;
};
