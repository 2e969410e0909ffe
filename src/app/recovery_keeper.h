#pragma once
// Keeps a recovery copy of every changed picture and offers the copies an ended editor left behind.
//
// A picture's copy is written at most once a minute while it keeps changing, and at once after a
// change that took a few seconds; it goes when the picture is saved or closed (the document removes
// it then) or all its changes are undone.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>

class CPictureDocument;
class CDocTemplate;
class CRecoveryStore;
class QWidget;

class CRecoveryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterval{60};
    static constexpr std::chrono::seconds kSlowChange{3};
    static constexpr std::chrono::milliseconds kPoll{1000};

    CRecoveryKeeper(CRecoveryStore& store, CDocTemplate& docTemplate, QObject* parent = nullptr);

    // Asks whether to reopen the copies an ended editor left; reopened pictures are changed documents
    // with their old titles. Damaged copies are set aside and named in a message.
    void OfferRecovery(QWidget* parent);
    // Looks at every document now (the timer does this every second).
    void Poll();

private:
    struct SKept {
        // The revision last looked at, and whether the change that made it took long.
        uint64_t seen_revision = 0;
        bool slow = false;
        uint64_t written_revision = 0;
        std::chrono::steady_clock::time_point last_write;
    };
    void Keep(CPictureDocument& doc, SKept& kept, std::chrono::steady_clock::time_point now);

    CRecoveryStore& m_store;
    CDocTemplate& m_template;
    QTimer m_timer;
    std::map<const CPictureDocument*, SKept> m_kept;
};
