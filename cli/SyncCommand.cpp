// pnx sync: the document in step with its CardDAV address book, both ways.
#include "Arguments.h"
#include "BookProbe.h"
#include "CardStore.h"
#include "CommandIo.h"
#include "Commands.h"
#include "DocumentCards.h"
#include "KeptUntilExit.h"
#include "Keyring.h"
#include "SyncMessages.h"
#include "SyncSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

// The command line as parsed. ChooseServer takes an empty url or user as not given and falls back
// to the binding.
struct SyncArguments {
    std::string file;
    QString url;
    QString user;
    QString passwordFile;
    CSyncPlan::Choice conflict = CSyncPlan::Choice::Both;
    bool dryRun = false;
    bool json = false;
    bool allowHttp = false;
    bool allowMassDelete = false;
    // Held without colons, so AB:CD:EF is kept as ABCDEF.
    QString fingerprint;
};

SyncArguments ParseSyncArguments(const std::vector<std::string>& args) {
    SyncArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&](const char* what) {
            return QString::fromStdString(
                OptionValue(args, i, std::string(arg) + " needs " + what));
        };
        // These options may be repeated; the last value holds.
        if (arg == "--url")
            parsed.url = value("an address");
        else if (arg == "--user")
            parsed.user = value("a name");
        else if (arg == "--password-file")
            parsed.passwordFile = value("a file");
        else if (arg == "--trust-fingerprint")
            parsed.fingerprint = value("a SHA-256 fingerprint").remove(':');
        else if (arg == "--conflict") {
            const QString choice = value("both, mine or theirs");
            if (choice == "both")
                parsed.conflict = CSyncPlan::Choice::Both;
            else if (choice == "mine")
                parsed.conflict = CSyncPlan::Choice::Mine;
            else if (choice == "theirs")
                parsed.conflict = CSyncPlan::Choice::Theirs;
            else
                throw CUsageError("--conflict takes both, mine or theirs");
        } else if (arg == "--dry-run")
            parsed.dryRun = true;
        else if (arg == "--json")
            parsed.json = true;
        else if (arg == "--allow-http")
            parsed.allowHttp = true;
        else if (arg == "--allow-mass-delete")
            parsed.allowMassDelete = true;
        else
            FileArgument(arg, parsed.file);
    }
    RequireFile(parsed.file);
    return parsed;
}

// A line typed at the terminal without echo.
QString AskPassword(const QString& user, const QUrl& url) {
    // With standard input from a pipe or file there is nobody to ask, so the message names the
    // other ways to give the password.
    if (!::isatty(STDIN_FILENO))
        throw CUsageError(
            "no password for " + user.toStdString() +
            ": give --password-file or PNX_PASSWORD, or have Zandrel's Sync Settings remember it");
    // The prompt goes to std::cerr, which keeps the std::cout output of --json free of it.
    std::cerr << "Password for " << user.toStdString() << " at " << url.host().toStdString() << ": "
              << std::flush;
    // Saved whole, so that the second tcsetattr brings back just what was set before.
    termios old{};
    ::tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    // Clears the echo bit alone, so the terminal's line editing works as before. TCSAFLUSH also
    // drops input typed before the change, which would otherwise become part of the password.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string line;
    std::getline(std::cin, line);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed either, so the prompt's line is ended here.
    std::cerr << "\n";
    return QString::fromStdString(line);
}

// Asks the password file, PNX_PASSWORD, the keyring and the terminal, in this order. The first one
// that is there decides, even if its password is empty; a password file that cannot be opened is
// an error and does not lead on to the next source.
QString PasswordFor(const SyncArguments& parsed, const QString& user, const QUrl& url) {
    if (!parsed.passwordFile.isEmpty()) {
        QFile file(parsed.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            throw CUsageError("cannot read the password file \"" +
                              parsed.passwordFile.toStdString() + "\"");
        // Just the first line counts, without its line end: "pw\r\n" gives "pw".
        return QString::fromUtf8(file.readLine()).remove('\n').remove('\r');
    }
    if (const char* fromEnvironment = std::getenv("PNX_PASSWORD"))
        return QString::fromUtf8(fromEnvironment);
    // Where no keyring runs, the terminal is asked as before, without a word.
    if (const CKeyring::Answer kept = CKeyring::Read(url, user);
        kept.status == CKeyring::Status::Done)
        return kept.password;
    return AskPassword(user, url);
}

// The address book the document's kept cards are bound to, read before the
// document; a store that cannot be read is reported when the document is opened.
std::optional<CSyncBinding> BindingOf(const std::string& file) {
    // The store is local to this block, so it is gone again before RunSync opens the document. A
    // store that does not open and one that throws both give nullopt, the same as no binding.
    try {
        CCardStore store;
        if (store.Open(CCardStore::PathFor(file)))
            return store.ReadBinding();
    } catch (const CCardStoreError&) {
    }
    return std::nullopt;
}

// The address book, the user and the password: those given, else the binding's.
void ChooseServer(const SyncArguments& parsed, const std::optional<CSyncBinding>& bound,
                  CSyncSession::Options& options) {
    // A given value goes before the bound one, and url and user are decided separately: --user
    // alone keeps the bound address.
    options.url =
        parsed.url.isEmpty() && bound ? QUrl(QString::fromStdString(bound->url)) : QUrl(parsed.url);
    // Reached when there is neither --url nor a binding with an address.
    if (options.url.isEmpty())
        throw CUsageError("no address book to synchronize with: give --url");
    if (!options.url.isValid() ||
        (options.url.scheme() != "http" && options.url.scheme() != "https"))
        throw CUsageError("--url needs an http or https address");
    options.credentials.user =
        parsed.user.isEmpty() && bound ? QString::fromStdString(bound->user) : parsed.user;
    // Without a user no password is looked for. The encryption check stands before PasswordFor, so
    // nobody types a password that would then be refused; plain http passes for a loopback address
    // or with --allow-http.
    if (!options.credentials.user.isEmpty()) {
        if (options.url.scheme() == "http" && !CDavClient::IsLoopback(options.url) &&
            !parsed.allowHttp)
            throw CUsageError("the password would go to " + options.url.host().toStdString() +
                              " without encryption: use https, or --allow-http");
        options.credentials.password = PasswordFor(parsed, options.credentials.user, options.url);
    }
}

QJsonObject Counts(int added, int updated, int deleted) {
    return {{"added", added}, {"updated", updated}, {"deleted", deleted}};
}

// Writes the counts for both sides and the conflicts, each with its person's name and the fields
// concerned, as one compact line on std::cout.
void PrintJson(const CSyncSession& session) {
    const CSyncSession::Summary& summary = session.GetSummary();
    QJsonArray conflicts;
    for (const auto& conflict : summary.conflicts) {
        QJsonArray fields;
        for (const auto& field : conflict.fields)
            fields.append(QString::fromStdString(field.what));
        conflicts.append(
            QJsonObject{{"name", QString::fromLatin1(conflict.name.c_str())}, {"fields", fields}});
    }
    const QJsonObject root{
        {"here", Counts(summary.addedHere, summary.updatedHere, summary.deletedHere)},
        {"server", Counts(summary.addedThere, summary.updatedThere, summary.deletedThere)},
        {"conflicts", conflicts}};
    std::cout << QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

} // namespace

// Returns 0 when the session is done and 1 when it is partly done; a refusal is thrown as
// CUsageError with the session's message.
int RunSync(const std::vector<std::string>& args) {
    const SyncArguments parsed = ParseSyncArguments(args);
    // QCoreApplication keeps references to argc and argv, so they are locals that outlive app.
    int argc = 1;
    char name[] = "pnx";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // A bound document's book is asked while the document is read.
    const std::optional<CSyncBinding> bound = BindingOf(parsed.file);
    CSyncSession::Options options;
    std::optional<CBookProbe> ahead;
    // ChooseServer runs here with a binding and below without one, never both, so the password is
    // asked for at most once.
    if (bound) {
        ChooseServer(parsed, bound, options);
        // The probe is started for the bound book alone; if --url names another one, options.ahead
        // is not set here. The pointer refers to the local optional, which is declared before the
        // session and so outlives it.
        if (options.url == QUrl(QString::fromStdString(bound->url))) {
            ahead.emplace(options.url, options.credentials, parsed.allowHttp,
                          CSyncSession::TrustedFor(options.url, parsed.fingerprint, bound));
            options.ahead = &*ahead;
        }
    }

    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(parsed.file, doc);
    CDocumentCards cards;
    ReportCards("sync", cards.AfterOpen(doc, parsed.file));
    // The early look found no binding, so the store opened with the document is asked. With no
    // store either, ChooseServer gets nullopt and needs --url.
    if (!bound)
        ChooseServer(parsed, cards.Store() ? cards.Store()->ReadBinding() : std::nullopt, options);

    options.onConflict = parsed.conflict;
    options.dryRun = parsed.dryRun;
    options.allowMassDelete = parsed.allowMassDelete;
    options.allowPlainHttp = parsed.allowHttp;
    options.trustedCertificate = parsed.fingerprint;

    // Handed to the session as its way to write the document back over its own file. It captures
    // by reference, so it may run only while this function's locals live. The kept cards follow in
    // AfterSave, once the new file is committed.
    CSyncSession session(doc, cards, [&] {
        CCommandOutput output(parsed.file);
        {
            // The inner block ends the archive, already flushed, before Commit, so that nothing
            // can reach the output afterwards.
            CArchive ar(output);
            doc.Serialize(ar);
            ar.Flush();
        }
        output.Commit();
        ReportCards("sync", cards.AfterSave(doc, parsed.file));
    });
    const CSyncSession::Outcome outcome = session.Run(options);
    if (outcome == CSyncSession::Outcome::Refused) {
        std::string message = session.Message().toStdString();
        // The hints are chosen by words in the session's message, here and in the next test.
        // Whoever rewords "certificate" or "more than half" there must change these tests too, or
        // the hint is lost without an error.
        if (message.find("certificate") != std::string::npos)
            message += " To trust it, give --trust-fingerprint with that fingerprint.";
        if (message.find("more than half") != std::string::npos)
            message += " To go ahead, give --allow-mass-delete.";
        // Lists the address books the session holds, one a line with address and name, so that one
        // can be picked for --url.
        for (const CAddressBook& book : session.Books())
            message +=
                "\n  " + book.url.toString().toStdString() + "  " + book.displayName.toStdString();
        throw CUsageError(message);
    }
    // A refusal has thrown by now, so it prints no JSON; a sync that is partly done does. The
    // summary sentence goes to std::cerr, apart from the JSON.
    if (parsed.json)
        PrintJson(session);
    std::cerr << (parsed.dryRun ? "Would be: " : "") << session.SummaryText().toStdString() << "\n";
    // The summary above is printed in this case too; the exit code 1 tells scripts that another
    // run is needed.
    if (outcome == CSyncSession::Outcome::PartlyDone) {
        std::cerr << "pnx sync: " << session.Message().toStdString()
                  << " (nothing is lost; synchronize again)\n";
        return 1;
    }
    return 0;
}
