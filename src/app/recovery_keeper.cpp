/*
 * Protects unsaved pictures by comparing the revision of each open document with the one last
 * handed to the recovery store. The timer calls Poll, which finds the open documents and lets Keep
 * decide whether to write a copy, remove it or wait. OfferRecovery goes the other way: it reads
 * leftover copies, asks the user, turns them into documents and ends with a Poll so that these get
 * copies too. Both do nothing while the store isn't open.
 */
#include "app/recovery_keeper.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <set>
#include <vector>

#include "document/commands.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/recovery_store.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {
constexpr const char* kOfferText =
    "Kestrix ended without saving the changes to %1 picture(s): %2.\n\nReopen them from their recovery copies?";
constexpr const char* kDamagedText = "These recovery copies could not be read and were moved to %1:\n%2";
}  // namespace

// The store and the template are held by reference and must outlive the keeper. The timer starts
// at once, even if the store is opened later.
CRecoveryKeeper::CRecoveryKeeper(CRecoveryStore& store, CDocTemplate& docTemplate, QObject* parent)
    : QObject(parent), m_store(store), m_template(docTemplate) {
    connect(&m_timer, &QTimer::timeout, this, &CRecoveryKeeper::Poll);
    m_timer.start(kPoll);
}

void CRecoveryKeeper::Poll() {
    if (!m_store.IsOpen()) return;
    const auto now = std::chrono::steady_clock::now();
    std::set<const CPictureDocument*> open;
    for (CChildFrame* frame : m_template.Frames()) {
        CPictureDocument& doc = frame->Document();
        open.insert(&doc);
        // A document seen for the first time gets a zeroed record here.
        Keep(doc, m_kept[&doc], now);
    }
    // Records of closed documents go. Their keys may point to deleted objects, so they are only
    // compared, not dereferenced.
    std::erase_if(m_kept, [&open](const auto& entry) { return !open.contains(entry.first); });
}

void CRecoveryKeeper::Keep(CPictureDocument& doc, SKept& kept, std::chrono::steady_clock::time_point now) {
    // A running operation is changing the picture: it is looked at once it has finished.
    if (!doc.HasPicture() || doc.IsBusy()) return;
    const uint64_t revision = doc.Revision();
    // The duration is judged once per revision, at the first look after the change. Measuring
    // again later would count idle time and make every change look slow after three seconds.
    if (revision != kept.seen_revision) {
        kept.seen_revision = revision;
        kept.slow = now - doc.ChangeStarted() >= kSlowChange;
    }
    const bool hasCopy = !doc.RecoveryName().empty();
    if (!EvaluateCommand(doc, ID_FILE_SAVE).enabled) {
        // Every change undone: nothing to recover.
        if (hasCopy) m_store.Remove(doc.RecoveryName());
        // Without a name the document counts as having no copy, so its next change is written
        // without waiting out the interval.
        doc.SetRecoveryName({});
        return;
    }
    if (hasCopy && revision == kept.written_revision) return;
    // After a copy at 0 s, a quick change at 10 s waits until 60 s have passed, while one that
    // took 4 s is written at the next look. A document without a copy doesn't wait either, so
    // last_write is not consulted before it has been set.
    if (!kept.slow && hasCopy && now - kept.last_write < kInterval) return;
    if (!hasCopy) doc.SetRecoveryName(m_store.NewName());
    // The copy is made here, between changes; the encoding and writing happen on the store's thread.
    m_store.Write(doc.RecoveryName(), doc.GetTitle(), doc.GetPathName(),
                  std::make_unique<CPicture>(*doc.GetPicture(), true, false, true));
    kept.written_revision = revision;
    kept.last_write = now;
    kept.slow = false;
}

void CRecoveryKeeper::OfferRecovery(QWidget* parent) {
    if (!m_store.IsOpen()) return;
    // Pairs a picture with the file it came from, so the file can be forgotten once the picture is
    // dealt with.
    struct SFound {
        std::string file;
        SRecoveredPicture recovered;
    };
    std::vector<SFound> found;
    QStringList titles, damaged;
    std::string asideFolder;
    for (const std::string& file : m_store.ClaimOrphans()) {
        SFound copy{file, {}};
        std::string error;
        if (CRecoveryStore::Read(file, copy.recovered, error)) {
            titles << QString::fromStdString(copy.recovered.title);
            found.push_back(std::move(copy));
            continue;
        }
        const std::string aside = m_store.SetAside(file);
        if (!aside.empty()) asideFolder = std::filesystem::path(aside).parent_path().string();
        damaged << QStringLiteral("%1 %2").arg(QString::fromStdString(std::filesystem::path(file).filename().string()),
                                               QString::fromStdString(error));
    }
    // Damaged copies are reported first, and even when there is nothing left to reopen.
    if (!damaged.isEmpty())
        QMessageBox::warning(parent, QStringLiteral("Kestrix"),
                             QString::fromLatin1(kDamagedText)
                                 .arg(QString::fromStdString(asideFolder), damaged.join(QLatin1Char('\n'))));
    if (found.empty()) return;

    // The titles are filled in last, so a percent sign in a title isn't taken for a placeholder.
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Kestrix"),
        QString::fromLatin1(kOfferText).arg(static_cast<int>(found.size())).arg(titles.join(QStringLiteral(", "))),
        QMessageBox::NoButton, parent);
    QPushButton* reopen = box.addButton(QStringLiteral("Reopen"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Ask Next Time"), QMessageBox::RejectRole);
    box.setDefaultButton(reopen);
    box.exec();
    if (box.clickedButton() == discard) {
        for (const SFound& copy : found) m_store.Forget(copy.file);
        return;
    }
    // "Ask Next Time" ends here without forgetting any copy.
    if (box.clickedButton() != reopen) return;
    for (SFound& copy : found) {
        // An empty path asks for a new document. If none can be made, the copy is not forgotten
        // and the loop goes on with the next.
        CPictureDocument* doc = m_template.OpenDocumentFile({});
        if (!doc) continue;
        doc->SetPicture(std::move(copy.recovered.picture));
        if (!copy.recovered.path.empty()) doc->SetPathName(copy.recovered.path);
        doc->SetTitle(copy.recovered.title);
        doc->MarkRecovered();
        doc->UpdateAllViews(HINT_REFIT);
        doc->UpdateStatusPanes();
        // The reopened picture gets a copy of this session's at the next look.
        m_store.Forget(copy.file);
    }
    // Looking now, instead of at the next timer tick, shortens the time in which a reopened
    // picture has neither its old copy nor a new one.
    Poll();
}
